/*
 * Carries media operations to the host as method calls on one channel and turns the replies into
 * records. A typical method packs its arguments into a map, sends them through the shared call
 * helper and names the reader from MediaReplies that checks the answer. The calls of a scan carry
 * a token given by the caller; the gateway only passes it on and keeps no scan state of its own.
 * Batch measurement takes a separate route that builds the arguments and reads the reply off the
 * main thread.
 */
#include "app/services/media/PlatformMediaGateway.h"

#include "app/services/HostChannels.h"
#include "app/services/media/MediaReplies.h"
#include "protocol/Channels.h"
#include "protocol/MediaMethods.h"

namespace bn {

namespace {

using protocol::media_method::access;

// toStdString encodes as UTF-8, and the reply readers decode with fromStdString, so a uri keeps
// its characters on the way out and back.
engine::Value text(const QString& value) { return engine::Value(value.toStdString()); }

engine::Value tokenArgs(const QString& token) { return engine::Map{{protocol::media_arg::token, text(token)}}; }

// The reader decides whether the reply is accepted: it takes the reply value and returns a
// Result<T>, whose error becomes the outcome of the call.
template <class T, class Read>
Future<T> call(const std::shared_ptr<engine::BinaryMessenger>& messenger, const char* method,
               const engine::Value& arguments, Read read)
{
    return invokeHostMethodAndRead<T>(messenger, protocol::kMediaChannel, method, arguments, read);
}

// For calls where only completion matters: whatever value the host sends back is accepted and
// dropped.
Result<void> ignoreReply(const engine::Value&) { return ok(); }

}  // namespace

PlatformMediaGateway::PlatformMediaGateway(std::shared_ptr<engine::BinaryMessenger> messenger, bool desktop)
    : messenger_(std::move(messenger)),
      desktop_(desktop)
{}

Future<MediaAccess> PlatformMediaGateway::access()
{
    // Desktop gets a ready answer without a host call, with all grants false. Only this method
    // looks at desktop_; the others send their call regardless.
    if (desktop_)
        return Future<MediaAccess>::ready(MediaAccess::unsupported());
    return call<MediaAccess>(messenger_, protocol::media_method::access, {}, readMediaAccess);
}

Future<MediaAccess> PlatformMediaGateway::requestAccess()
{
    return call<MediaAccess>(messenger_, protocol::media_method::requestAccess, {}, readMediaAccess);
}

Future<QSet<QString>> PlatformMediaGateway::accessibleUris()
{
    return call<QSet<QString>>(messenger_, protocol::media_method::scope, {}, readMediaScope);
}

Future<void> PlatformMediaGateway::openSettings()
{
    return call<void>(messenger_, protocol::media_method::settings, {}, ignoreReply);
}

Future<QString> PlatformMediaGateway::pickDocuments()
{
    return call<QString>(messenger_, protocol::media_method::pickDocuments, {}, readPickedDocuments);
}

Future<void> PlatformMediaGateway::begin(const QString& token)
{
    return call<void>(messenger_, protocol::media_method::beginScan, tokenArgs(token), ignoreReply);
}

// `after` is the cursor from the previous MediaPage. It is sent as it is, and the reply brings the
// cursor for the page that follows.
Future<MediaPage> PlatformMediaGateway::page(const QString& token, MediaKind kind, qint64 after)
{
    // Image is the only kind tested for, so any other MediaKind goes out as video; a new kind
    // needs its own case here.
    const engine::Value args =
        engine::Map{{protocol::media_arg::token, text(token)},
                    {protocol::media_arg::kind,
                     kind == MediaKind::Image ? protocol::media_kind::image : protocol::media_kind::video},
                    {protocol::media_arg::after, engine::Value::integer(after)}};
    return call<MediaPage>(messenger_, protocol::media_method::page, args, readMediaPage);
}

Future<MediaItems> PlatformMediaGateway::documents()
{
    return call<MediaItems>(messenger_, protocol::media_method::documents, {}, readMediaItems);
}

Future<void> PlatformMediaGateway::end(const QString& token)
{
    return call<void>(messenger_, protocol::media_method::endScan, tokenArgs(token), ignoreReply);
}

Future<void> PlatformMediaGateway::cancel(const QString& token)
{
    return call<void>(messenger_, protocol::media_method::cancelScan, tokenArgs(token), ignoreReply);
}

Future<MediaMeasurement> PlatformMediaGateway::measure(const QString& token, const MediaItem& item, bool digest)
{
    const engine::Value args = engine::Map{{protocol::media_arg::token, text(token)},
                                           {protocol::media_arg::uri, text(item.uri)},
                                           {protocol::media_arg::digest, digest}};
    // The item is captured by value, because the reply may arrive after the caller's reference is
    // gone. The reader needs it to return a full copy of the item with the measured size.
    return call<MediaMeasurement>(messenger_, protocol::media_method::measure, args,
                                  [item](const engine::Value& reply) { return readMediaMeasurement(reply, item); });
}

// Uses the same host method as measure, but always asks for a digest and adds digestBytes to the
// arguments.
Future<MediaMeasurement> PlatformMediaGateway::measureHead(const QString& token, const MediaItem& item, qint64 bytes)
{
    const engine::Value args = engine::Map{{protocol::media_arg::token, text(token)},
                                           {protocol::media_arg::uri, text(item.uri)},
                                           {protocol::media_arg::digest, true},
                                           {protocol::media_arg::digestBytes, engine::Value::integer(bytes)}};
    return call<MediaMeasurement>(messenger_, protocol::media_method::measure, args,
                                  [item](const engine::Value& reply) { return readMediaMeasurement(reply, item); });
}

Future<std::vector<std::optional<MediaMeasurement>>> PlatformMediaGateway::measureMany(const QString& token,
                                                                                       const MediaItems& items,
                                                                                       std::optional<qint64> headBytes)
{
    // Hundreds of items a call, several calls at once: the call is written
    // and its reply read on pool threads, so the event loop only passes them on.
    using Measurements = std::vector<std::optional<MediaMeasurement>>;
    // One read-only copy, made before any pool thread is involved, serves both lambdas. The caller
    // may change or drop its own list meanwhile, and the reply is still matched against the items
    // that were sent.
    auto shared = std::make_shared<const MediaItems>(items);
    return invokeHostMethodOffMain<Measurements>(
        messenger_, protocol::kMediaChannel, protocol::media_method::measureMany,
        [token, shared, headBytes] {
            engine::List uris;
            uris.reserve(shared->size());
            // The uris must keep the order of the items, since the reply is matched to them by
            // index. Skipping or sorting here would give items the wrong sizes.
            for (const MediaItem& item : *shared)
                uris.push_back(text(item.uri));
            engine::Map args{{protocol::media_arg::token, text(token)},
                             {protocol::media_arg::uris, std::move(uris)},
                             {protocol::media_arg::digest, true}};
            // Without a limit the key is left out altogether rather than sent as null or 0.
            if (headBytes)
                args.emplace_back(protocol::media_arg::digestBytes, engine::Value::integer(*headBytes));
            return engine::Value(std::move(args));
        },
        [shared](Result<engine::Value> reply) -> Result<Measurements> {
            // This reader receives the whole Result, unlike those passed to call, so it must hand
            // on a host error itself before touching the value.
            if (!reply)
                return reply.error();
            return readMediaMeasurements(reply.value(), *shared);
        });
}

// The shared path of the three image calls, which differ only in the method name.
Future<std::optional<QByteArray>> PlatformMediaGateway::image(const char* method, const QString& uri)
{
    const engine::Value args = engine::Map{{protocol::media_arg::uri, text(uri)}};
    return call<std::optional<QByteArray>>(
        messenger_, method, args, [](const engine::Value& reply) -> Result<std::optional<QByteArray>> {
            // Null is a valid answer meaning no image, and gives an empty optional. Any other
            // value that is not bytes is a type error, so callers can tell the two apart.
            if (reply.isNull())
                return std::optional<QByteArray>();
            if (!reply.isBytes())
                return Error::type(QStringLiteral("Invalid media reply: image"));
            const engine::Bytes& bytes = *reply.asBytes();
            // This QByteArray constructor makes a deep copy, so the result does not depend on the
            // reply's buffer, which belongs to the reply.
            return std::optional<QByteArray>(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        });
}

Future<std::optional<QByteArray>> PlatformMediaGateway::thumbnail(const QString& uri)
{
    return image(protocol::media_method::thumbnail, uri);
}

Future<std::optional<QByteArray>> PlatformMediaGateway::preview(const QString& uri)
{
    return image(protocol::media_method::preview, uri);
}

Future<std::optional<QByteArray>> PlatformMediaGateway::facePreview(const QString& uri)
{
    return image(protocol::media_method::facePreview, uri);
}

// The uris are sent in the given order, repeats included. The future's value sorts them into
// removed, failed and unverified, so a completed call does not by itself mean that the files are
// gone.
Future<DeletionOutcome> PlatformMediaGateway::deleteItems(const QStringList& uris)
{
    engine::List list;
    for (const QString& uri : uris)
        list.push_back(text(uri));
    return call<DeletionOutcome>(messenger_, protocol::media_method::deleteItems,
                                 engine::Map{{protocol::media_arg::uris, engine::Value(std::move(list))}},
                                 readDeletionOutcome);
}

}  // namespace bn
