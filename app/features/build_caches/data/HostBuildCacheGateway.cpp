/*
 * Turns each build-cache operation into a method call on the host's desktop channel and hands back
 * a future that the reply completes. Reply values are checked for shape, so a malformed one
 * becomes a type error instead of a result. The simpler operations go straight through call();
 * load chains two requests, saveScan builds its document on the pool first, and both removals go
 * through checkThenSend, which measures the folder before anything is sent. Callbacks capture
 * copies of the messenger, scanner and promise, not the gateway itself, so a pending operation
 * doesn't depend on this object staying alive.
 */
#include "app/features/build_caches/data/HostBuildCacheGateway.h"

#include "app/features/build_caches/domain/FolderScanDocument.h"
#include "app/services/HostChannels.h"
#include "base/MainThread.h"
#include "protocol/Channels.h"
#include "protocol/DesktopMethods.h"
#include "protocol/LoadReply.h"

namespace bn {

namespace {

namespace method = protocol::desktop_method;
namespace key = protocol::desktop_key;

// Keeps only success or failure: whatever value a successful reply carries is dropped unchecked.
Result<void> asVoid(const Result<engine::Value>& reply)
{
    if (!reply)
        return reply.error();
    return ok();
}

}  // namespace

// The pool is held as a plain pointer and not owned, so one passed in must stay alive as long as
// this gateway may start work on it.
HostBuildCacheGateway::HostBuildCacheGateway(std::shared_ptr<engine::BinaryMessenger> messenger,
                                             std::shared_ptr<const FolderScanner> scanner, QThreadPool* pool)
    : messenger_(std::move(messenger)),
      scanner_(std::move(scanner)),
      pool_(pool ? pool : QThreadPool::globalInstance())
{}

// For requests that leave directly from the calling method. Code that runs later, inside a
// callback, uses invokeHostMethod with its own copy of the messenger, since reaching this method
// would need the gateway to still exist.
void HostBuildCacheGateway::call(const std::string& method, const engine::Value& arguments, RawCallback done) const
{
    invokeHostMethod(messenger_, protocol::kDesktopChannel, method, arguments).then(std::move(done));
}

Result<DesktopSetup> HostBuildCacheGateway::readSetup(const engine::Value& reply)
{
    auto decoded = protocol::LoadReply::fromValue(reply);
    if (!decoded)
        return Error::type(QString::fromStdString(decoded.error().message));
    DesktopSetup setup;
    for (const auto& location : decoded->locations)
        setup.locations.push_back(FolderGrant::from(location));
    // A reply without a scan is passed on as null. An error here fails the whole setup, including
    // the locations already read above.
    auto stored = readStoredFolderScan(decoded->scan ? &*decoded->scan : nullptr);
    if (!stored)
        return stored.error();
    setup.folders = std::move(stored).value().folders;
    setup.scannedAt = stored.value().scannedAt;
    return setup;
}

Future<DesktopSetup> HostBuildCacheGateway::load()
{
    Promise<DesktopSetup> done;
    call(method::load, {}, [messenger = messenger_, done](Result<engine::Value> reply) {
        if (!reply)
            return void(done.complete(reply.error()));
        auto setup = readSetup(reply.value());
        if (!setup)
            return void(done.complete(setup.error()));
        // The notice is asked for only once the setup has decoded, so a failed load costs one
        // request and the future completes after both replies are in.
        invokeHostMethod(messenger, protocol::kDesktopChannel, method::settingsNotice, {})
            .then([done, setup = std::move(setup).value()](const Result<engine::Value>& reply) mutable {
                // A failed or malformed notice is ignored on purpose of the result: the setup is
                // still delivered, just without a notice.
                if (auto notice = readSettingsNotice(reply))
                    setup.settingsNotice = std::move(notice).value();
                done.complete(std::move(setup));
            });
    });
    return done.future();
}

// A failed reply passes its error on, null succeeds with an empty optional, and a text succeeds
// with that text, even an empty one. Any other value is a type error.
Result<std::optional<QString>> HostBuildCacheGateway::readSettingsNotice(const Result<engine::Value>& reply)
{
    if (!reply)
        return reply.error();
    if (reply.value().isNull())
        return std::optional<QString>();
    const std::string* text = reply.value().asString();
    if (!text)
        return Error::type(QStringLiteral("The settings notice must be a text or null"));
    return std::optional<QString>(QString::fromStdString(*text));
}

Future<std::optional<QString>> HostBuildCacheGateway::settingsNotice()
{
    Promise<std::optional<QString>> done;
    call(method::settingsNotice, {}, [done](Result<engine::Value> reply) { done.complete(readSettingsNotice(reply)); });
    return done.future();
}

Future<std::optional<FolderGrant>> HostBuildCacheGateway::grant(bool developer)
{
    Promise<std::optional<FolderGrant>> done;
    // The flag sets both entries: true sends the developer kind with reuse true, false sends the
    // projects kind with reuse false.
    const engine::Value arguments =
        engine::Map{{key::kind, developer ? protocol::location_kind::developer : protocol::location_kind::projects},
                    {key::reuse, developer}};
    call(method::grantAccess, arguments, [done](Result<engine::Value> reply) {
        if (!reply)
            return void(done.complete(reply.error()));
        // Null is a successful answer without a grant, so it has to be caught before fromMap,
        // which reads a location. Callers must therefore check the optional as well as the result.
        if (reply.value().isNull())
            return void(done.complete(std::optional<FolderGrant>()));
        auto location = FolderGrant::fromMap(reply.value());
        if (!location)
            return void(done.complete(location.error()));
        done.complete(std::optional<FolderGrant>(std::move(location).value()));
    });
    return done.future();
}

Future<void> HostBuildCacheGateway::forget(const std::string& id)
{
    Promise<void> done;
    call(method::forgetAccess, engine::Map{{key::id, id}},
         [done](Result<engine::Value> reply) { done.complete(asVoid(reply)); });
    return done.future();
}

Future<void> HostBuildCacheGateway::saveScan(const std::vector<GeneratedFolder>& folders, const QDateTime& scannedAt)
{
    Promise<void> done;
    // Thousands of folders make a large document: it is written on the pool,
    // and the call leaves from the main thread.
    pool_->start([messenger = messenger_, folders, scannedAt, done] {
        // Held by a shared pointer so that copies of the callback share one document instead of
        // duplicating a large value.
        auto document = std::make_shared<const engine::Value>(folderScanDocument(folders, scannedAt));
        postToMain([messenger, document, done] {
            invokeHostMethod(messenger, protocol::kDesktopChannel, method::saveScan, *document)
                .then([done](Result<engine::Value> reply) { done.complete(asVoid(reply)); });
        });
    });
    return done.future();
}

Future<void> HostBuildCacheGateway::restore(const std::string& token)
{
    Promise<void> done;
    call(method::restore, engine::Map{{key::token, token}},
         [done](Result<engine::Value> reply) { done.complete(asVoid(reply)); });
    return done.future();
}

void HostBuildCacheGateway::checkThenSend(
    const GeneratedFolder& folder, const std::string& method,
    std::function<void(std::optional<FolderRemovalRefusal>, Result<engine::Value>)> done) const
{
    auto scanner = scanner_;
    auto messenger = messenger_;
    // Owns copies of the folder and method name, since it outlives the caller's references. It is
    // mutable so that it can move them, and done, into the main-thread step.
    auto task = [scanner, messenger, folder, method, done = std::move(done)]() mutable {
        std::optional<FolderRemovalRefusal> refusal;
        // The host removes the folder only while it is the one measured here.
        engine::Value item;
        // bindForRemoval gives either a refusal or a measured folder. The request is built from
        // that measured folder, not from the one the caller passed in.
        try {
            auto bound = scanner->bindForRemoval(folder);
            if (auto* r = std::get_if<FolderRemovalRefusal>(&bound))
                refusal = std::move(*r);
            else
                item = std::get<GeneratedFolder>(bound).toRemovalMap();
        } catch (...) {
            // Any exception counts as a refusal, so a check that could not be completed never
            // leads to a removal request, and done is still called.
            refusal = FolderRemovalRefusal{removal_refusal_text::unverifiable, std::nullopt, false};
        }
        postToMain([messenger, item = std::move(item), method = std::move(method), done = std::move(done),
                    refusal = std::move(refusal)]() mutable {
            // The error beside a refusal is only a filler for the second argument, so done must
            // look at the refusal first.
            if (refusal)
                return done(std::move(refusal), Error::io(QString()));
            invokeHostMethod(messenger, protocol::kDesktopChannel, method, item)
                .then([done = std::move(done)](const Result<engine::Value>& reply) { done(std::nullopt, reply); });
        });
    };
    pool_->start(std::move(task));
}

Future<RemovalResult<std::string>> HostBuildCacheGateway::trash(const GeneratedFolder& folder)
{
    Promise<RemovalResult<std::string>> done;
    checkThenSend(
        folder, method::trash, [done](std::optional<FolderRemovalRefusal> refusal, Result<engine::Value> reply) {
            using R = RemovalResult<std::string>;
            // Refusal and answer stay apart in the result: a refusal means no request was sent,
            // while an answer carries the host's token or an error.
            if (refusal)
                return void(done.complete(R::refusedWith(std::move(*refusal))));
            if (!reply)
                return void(done.complete(R::answered(reply.error())));
            const std::string* token = reply.value().asString();
            // The token is what restore() takes, so a reply that isn't a text is reported as an
            // error even though the call itself succeeded.
            if (!token)
                return void(
                    done.complete(R::answered(Error::type(QStringLiteral("The trash reply must be an undo token")))));
            done.complete(R::answered(*token));
        });
    return done.future();
}

Future<RemovalResult<void>> HostBuildCacheGateway::deletePermanently(const GeneratedFolder& folder)
{
    Promise<RemovalResult<void>> done;
    checkThenSend(folder, method::deletePermanently,
                  [done](std::optional<FolderRemovalRefusal> refusal, Result<engine::Value> reply) {
                      using R = RemovalResult<void>;
                      if (refusal)
                          return void(done.complete(R::refusedWith(std::move(*refusal))));
                      // The reply's value is dropped here, so unlike trash there is no token to
                      // hand to restore().
                      done.complete(R::answered(asVoid(reply)));
                  });
    return done.future();
}

}  // namespace bn
