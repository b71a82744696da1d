/*
 * Plays the phone's side of the media channel over the files of a real folder, with faults that
 * tests can inject. A call enters through handle, which records it, takes its fault and does the
 * session bookkeeping at once, then runs serve directly or after a delay. Hashing, image decoding
 * and the listing for a first image page run on the pool, while access, faults and sessions change
 * only on the host's own thread. The listing is a snapshot behind a shared pointer and is replaced
 * as a whole, so pool work that holds an older one can finish with it.
 */
#include "tools/phonesim/src/SimulatedPhoneHost.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <limits>

#include "base/MainThread.h"
#include "engine/StandardCodec.h"
#include "protocol/Channels.h"
#include "protocol/MediaMethods.h"
#include "tools/phonesim/src/ContentDigest.h"
#include "tools/phonesim/src/ImageReplies.h"

namespace phonesim {

namespace m = protocol::media_method;

namespace {

// A missing key and a value that is not text both give an empty string, so callers cannot tell
// them apart.
QString textArg(const engine::Value& args, const char* key)
{
    const engine::Value* value = args.find(key);
    return value && value->isString() ? QString::fromStdString(*value->asString()) : QString();
}

// Returns a changed copy and leaves `map` as it was. An existing key keeps its place and gets the
// new value; an absent one is appended. `map` must hold a map, since that is not checked.
engine::Value withKey(const engine::Value& map, const char* key, engine::Value value)
{
    engine::Map copy = *map.asMap();
    for (auto& [k, v] : copy)
        if (k.isString() && *k.asString() == key) {
            v = std::move(value);
            return copy;
        }
    copy.emplace_back(key, std::move(value));
    return copy;
}

}  // namespace

SimulatedPhoneHost::SimulatedPhoneHost(std::shared_ptr<engine::BinaryMessenger> messenger, PhoneHostOptions options,
                                       QObject* parent)
    : QObject(parent),
      messenger_(std::move(messenger)),
      channel_(messenger_, protocol::kMediaChannel),
      options_(std::move(options)),
      access_(options_.access)
{
    // With a page size of 0 a page would stop where it starts, and the cursor would never move
    // forward.
    if (options_.pageSize < 1)
        options_.pageSize = 1;
    // Unreadable documents are dropped here while options_.documents keeps all paths;
    // pickDocuments reports the difference as ignored.
    for (const QString& path : options_.documents)
        if (auto document = documentFile(path))
            documents_.push_back(std::move(*document));
    pool_.setMaxThreadCount(std::min(QThread::idealThreadCount(), kHostThreads));
    // The pointer turns null when the host is destroyed, so the handler can tell and still give an
    // answer.
    QPointer<SimulatedPhoneHost> self(this);
    channel_.setMethodCallHandler([self](const engine::MethodCall& call, engine::MethodReply reply) {
        if (self)
            self->handle(call, std::move(reply));
        else
            reply.notImplemented();
    });
}

SimulatedPhoneHost::~SimulatedPhoneHost() { channel_.setMethodCallHandler({}); }

// Lists on the calling thread and returns when the folder is read. Pointers and references into
// the previous listing may dangle afterwards unless someone still holds that snapshot.
void SimulatedPhoneHost::reindex() { listing_ = listFolder(options_.mediaDir, pool_.maxThreadCount()); }

// Uses nothing of the host but its arguments, which lets servePage run it on a pool thread.
std::shared_ptr<const SimulatedPhoneHost::MediaListing> SimulatedPhoneHost::listFolder(const QString& dir, int threads)
{
    auto listing = std::make_shared<MediaListing>();
    MediaFolderListing listed = listMediaFolder(dir, threads);
    listing->files = std::move(listed.files);
    listing->skippedImages = listed.skippedImages;
    listing->skippedOthers = listed.skippedVideos;
    listing->byUri.reserve(listing->files.size());
    // The index lists hold positions in `files` and keep its order: a photo, a video and a photo
    // give images {0, 2} and others {1}. Page cursors count within these lists, not within
    // `files`.
    for (int i = 0; i < int(listing->files.size()); ++i) {
        const PhoneMediaFile& file = listing->files[std::size_t(i)];
        listing->byUri.emplace(file.uri.toStdString(), i);
        (file.isImage() ? listing->images : listing->others).push_back(i);
    }
    return listing;
}

// Lists only when there is no listing yet; later changes in the folder show up after a reindex or
// a first image page.
void SimulatedPhoneHost::ensureListed()
{
    if (!listing_)
        reindex();
}

const std::vector<PhoneMediaFile>& SimulatedPhoneHost::files()
{
    ensureListed();
    return listing_->files;
}

void SimulatedPhoneHost::addFault(Fault fault) { faults_.push_back(std::move(fault)); }
void SimulatedPhoneHost::setAccess(AccessMode mode) { access_ = mode; }

int SimulatedPhoneHost::callCount(const QString& method) const
{
    // A call counts from its arrival, even if its reply is delayed or replaced by a fault.
    return int(std::count_if(calls_.begin(), calls_.end(), [&](const HostCall& c) { return c.method == method; }));
}

QStringList SimulatedPhoneHost::violations() const
{
    // Works on a copy, so a session that is still open is reported now but leaves no lasting entry
    // if it ends later.
    QStringList all = violations_;
    for (const QString& token : live_)
        all << QStringLiteral("Session %1 began and never ended").arg(token);
    return all;
}

const PhoneMediaFile* SimulatedPhoneHost::fileFor(const QString& uri) { return fileFor(uri.toStdString()); }

const PhoneMediaFile* SimulatedPhoneHost::fileFor(const std::string& uri)
{
    ensureListed();
    return fileIn(*listing_, uri);
}

// Looks in the given listing first and then among the picked documents. It reads only that
// snapshot and documents_, which the constructor fills, so the pool chunks of serveMeasureMany can
// call it while listing_ is being replaced. The result points into one of the two and lives as
// long as its owner.
const PhoneMediaFile* SimulatedPhoneHost::fileIn(const MediaListing& listing, const std::string& uri) const
{
    if (auto it = listing.byUri.find(uri); it != listing.byUri.end())
        return &listing.files[std::size_t(it->second)];
    if (documents_.empty())
        return nullptr;
    const QString text = QString::fromStdString(uri);
    for (const PhoneMediaFile& document : documents_)
        if (document.uri == text)
            return &document;
    return nullptr;
}

// Finds the first fault, in the order added, that fits the call, and uses up one of its turns. An
// empty method or uri in a fault matches anything, unless `ownOnly` asks for faults that name this
// uri. Delays are asked for separately from other kinds, so one call can get both a delay and a
// changed outcome.
std::optional<Fault> SimulatedPhoneHost::takeFault(const QString& method, const QString& uri, bool delay, bool ownOnly)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((it->kind == Fault::Kind::Delay) != delay || !faultFitsMethod(*it, method))
            continue;
        if ((!it->method.isEmpty() && it->method != method) || (!it->uri.isEmpty() && it->uri != uri))
            continue;
        if (ownOnly && it->uri.isEmpty())
            continue;
        // Copied before the erase, which destroys the original. A fault with times = 2 drops to 1
        // on the first call and is removed on the second; one that starts at 0 does not run out.
        Fault fault = *it;
        if (it->times > 0 && --it->times == 0)
            faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void SimulatedPhoneHost::handle(const engine::MethodCall& call, engine::MethodReply reply)
{
    const QString method = QString::fromStdString(call.method);
    calls_.push_back({method, call.arguments});
    if (logging_)
        qInfo().noquote() << "media:" << method << QString::fromStdString(engine::debugString(call.arguments));
    // Emitted before any fault is looked up, so a directly connected slot can still add one for
    // this very call.
    Q_EMIT called(method);
    const QString uri = textArg(call.arguments, protocol::media_arg::uri);
    // Taken on arrival even if a delay follows, so that faults go to calls in the order they came
    // and not in the order they are answered.
    const auto fault = takeFault(method, uri, false);
    keepSessions(call, fault);
    if (const auto delay = takeFault(method, uri, true)) {
        QPointer<SimulatedPhoneHost> self(this);
        // The lambda keeps its own copies of the call and the reply, as the references end with
        // this function. With `this` as context the timer does not fire once the host is gone.
        QTimer::singleShot(delay->delayMs, this, [self, call, reply, fault]() mutable {
            if (self)
                self->serve(call, std::move(reply), fault);
        });
        return;
    }
    serve(call, std::move(reply), fault);
}

engine::Value SimulatedPhoneHost::accessValue() const
{
    namespace k = protocol::access_key;
    // Limited access reports images and videos as false and only `selected` as true, together with
    // a selection version; the version is null in the other modes.
    const bool limited = access_ == AccessMode::Limited;
    const bool all = access_ == AccessMode::Full;
    return engine::Map{{k::supported, access_ != AccessMode::Unsupported},
                       {k::images, all},
                       {k::videos, all},
                       {k::selected, limited},
                       {k::selectionVersion, limited ? engine::Value("selection-1") : engine::Value()}};
}

void SimulatedPhoneHost::checkLive(const QString& method, const QString& token)
{
    // Only notes the violation; the call is still served.
    if (!live_.contains(token))
        violations_ << QStringLiteral("%1 with a token that is not live: %2").arg(method, token);
}

// Session bookkeeping happens when a call arrives, whatever the reply is and
// however long it takes: a call that arrived during a session belongs to it.
void SimulatedPhoneHost::keepSessions(const engine::MethodCall& call, const std::optional<Fault>& fault)
{
    const std::string& method = call.method;
    const QString token = textArg(call.arguments, protocol::media_arg::token);
    // Just these two kinds count as refusing the call. A beginScan answered with null or the wrong
    // shape still opens its session.
    const bool failing = fault && (fault->kind == Fault::Kind::Error || fault->kind == Fault::Kind::NotImplemented);
    if (method == m::beginScan) {
        if (live_.contains(token) || ended_.contains(token))
            violations_ << QStringLiteral("beginScan repeated a token: %1").arg(token);
        if (!failing)  // a refused begin opens no session
            live_.insert(token);
    } else if (method == m::endScan) {
        // The token is marked as ended even when it was not live, so a later beginScan with it is
        // reported as a repeat. A failing reply does not keep the session open either.
        if (!live_.remove(token))
            violations_ << QStringLiteral("endScan without a live session: %1").arg(token);
        ended_.insert(token);
    } else if (method == m::cancelScan || method == m::page || method == m::measure || method == m::measureMany) {
        checkLive(QString::fromStdString(method), token);
    }
}

void SimulatedPhoneHost::serve(const engine::MethodCall& call, engine::MethodReply reply,
                               const std::optional<Fault>& fault)
{
    // Runs after the bookkeeping in handle. Faults that replace the whole reply are settled first;
    // what remains is passed to the handler of the method.
    const std::string& method = call.method;
    if (fault) {
        switch (fault->kind) {
        case Fault::Kind::Error:
            reply.error(fault->code.toStdString(), fault->message.toStdString());
            return;
        case Fault::Kind::NotImplemented:
            reply.notImplemented();
            return;
        case Fault::Kind::NullReply:
            reply.success({});
            return;
        case Fault::Kind::WrongShape:
            reply.success(engine::Value("wrong shape"));
            return;
        // The other kinds change details of a normal answer, so they go on to the method below.
        default:
            break;
        }
    }

    if (method == m::access || method == m::requestAccess) {
        reply.success(accessValue());
    } else if (method == m::scope) {
        // Listed on this thread, so the uris sent back and the lookups that follow agree on the
        // same snapshot.
        reindex();  // what the phone offers now
        engine::List uris;
        if (access_ == AccessMode::Full || access_ == AccessMode::Limited)
            for (const PhoneMediaFile& file : files())
                uris.push_back(file.uri.toStdString());
        reply.success(std::move(uris));
    } else if (method == m::settings || method == m::beginScan || method == m::endScan || method == m::cancelScan) {
        // Nothing is left to do: keepSessions already handled the tokens on arrival.
        reply.success({});
    } else if (method == m::pickDocuments) {
        using namespace protocol::pick_key;
        // Only an empty list of configured paths means cancelled. If all paths are unreadable, the
        // pick still succeeds with a count of 0.
        if (options_.documents.isEmpty()) {
            reply.success(engine::Map{{cancelled, true}});
            return;
        }
        // Until a pick has happened, the documents call answers an empty list.
        picked_ = true;
        reply.success(
            engine::Map{{cancelled, false},
                        {count, engine::Value::integer(qint64(documents_.size()))},
                        {ignored, engine::Value::integer(options_.documents.size() - qint64(documents_.size()))}});
    } else if (method == m::documents) {
        engine::List items;
        // Also requires the pick when documents were configured from the start.
        if (picked_)
            for (const PhoneMediaFile& document : documents_)
                items.push_back(document.toValue());
        reply.success(std::move(items));
    } else if (method == m::page) {
        servePage(call, std::move(reply), fault);
    } else if (method == m::measure) {
        serveMeasure(call, std::move(reply), fault);
    } else if (method == m::measureMany) {
        serveMeasureMany(call, std::move(reply));
    } else if (method == m::thumbnail) {
        serveImage(call, std::move(reply), fault, 256);
    } else if (method == m::preview) {
        serveImage(call, std::move(reply), fault, 1600);
    } else if (method == m::facePreview) {
        serveImage(call, std::move(reply), fault, 0);
    } else if (method == m::deleteItems) {
        serveDelete(call, std::move(reply), fault);
    } else {
        reply.notImplemented();
    }
}

void SimulatedPhoneHost::servePage(const engine::MethodCall& call, engine::MethodReply reply,
                                   const std::optional<Fault>& fault)
{
    // Any kind other than image, a missing one included, is served from the other files.
    const bool images =
        textArg(call.arguments, protocol::media_arg::kind) == QLatin1String(protocol::media_kind::image);
    const engine::Value* afterValue = call.arguments.find(protocol::media_arg::after);
    // The cursor is a position within the list of one kind; a missing or non-integer one starts
    // from the beginning.
    const qint64 requested = afterValue && afterValue->asInt() ? *afterValue->asInt() : 0;
    // Only the first image page relists. Later image pages and the video pages use the same
    // snapshot, which keeps their positions steady through a scan.
    if (images && requested == 0) {
        // A new listing of the library sees the folder as it is now. It is
        // made on the pool, as a phone's media library answers while the
        // app's window goes on, and the page is answered once it is in.
        QPointer<SimulatedPhoneHost> self(this);
        pool_.start([self, dir = options_.mediaDir, threads = pool_.maxThreadCount(), reply, fault]() mutable {
            auto listing = listFolder(dir, threads);
            // listing_, access_ and the faults belong to the main thread, so only the finished
            // listing crosses over.
            bn::postToMain([self, listing = std::move(listing), reply, fault]() mutable {
                if (!self)
                    return;  // the reply, dropped unanswered, answers empty
                // Has to come before answerPage, which reads listing_ without checking it.
                self->listing_ = std::move(listing);
                self->answerPage(std::move(reply), fault, true, 0);
            });
        });
        return;
    }
    ensureListed();
    answerPage(std::move(reply), fault, images, requested);
}

// Builds one page from listing_, which must be set. Access is read when the page is built and not
// when the call arrived, so a change made during the listing already counts.
void SimulatedPhoneHost::answerPage(engine::MethodReply reply, const std::optional<Fault>& fault, bool images,
                                    qint64 requested)
{
    using namespace protocol::page_key;
    const bool allowed = access_ == AccessMode::Full || access_ == AccessMode::Limited;
    // Static because ofKind is a reference and needs an empty list to refer to when access is
    // lacking.
    static const std::vector<int> none;
    const std::vector<PhoneMediaFile>& files = listing_->files;
    const std::vector<int>& ofKind = !allowed ? none : images ? listing_->images : listing_->others;
    // With 120 images and a page size of 50, a cursor of 100 gives items 100 to 119 and done. A
    // cursor of 500 is pulled back to 120 and gives an empty last page.
    const qint64 start = std::clamp<qint64>(requested, 0, qint64(ofKind.size()));
    const qint64 stop = std::min<qint64>(start + options_.pageSize, qint64(ofKind.size()));
    qint64 next = ofKind.empty() ? 0 : stop;
    bool done = stop >= qint64(ofKind.size());
    // The page keeps its items but hands back the cursor it was asked with and is not done, so a
    // caller that just follows it would ask for the same page again.
    if (fault && fault->kind == Fault::Kind::StuckCursor) {
        next = requested;
        done = false;
    }
    // Reported on the last page only, so a caller adding up the pages counts the left-out files
    // once.
    const qint64 leftOut = !allowed || !done ? 0 : images ? listing_->skippedImages : listing_->skippedOthers;
    const bool reshaped = fault
                          && (fault->kind == Fault::Kind::NotANumber || fault->kind == Fault::Kind::EmptyUri
                              || fault->kind == Fault::Kind::NegativeNumbers);
    // These faults alter single fields, which needs real maps; the items encoded in advance are
    // plain bytes.
    if (reshaped) {
        engine::List list;
        for (qint64 i = start; i < stop; ++i)
            list.push_back(files[std::size_t(ofKind[std::size_t(i)])].toValue());
        // The first two kinds spoil only the first item, while NegativeNumbers changes all items
        // of the page.
        if (fault->kind == Fault::Kind::NotANumber && !list.empty()) {
            list[0] = withKey(list[0], protocol::item_key::size, std::numeric_limits<double>::quiet_NaN());
        } else if (fault->kind == Fault::Kind::EmptyUri && !list.empty()) {
            list[0] = withKey(list[0], protocol::item_key::uri, "");
        } else if (fault->kind == Fault::Kind::NegativeNumbers) {
            for (auto& item : list) {
                item = withKey(item, protocol::item_key::size, -1);
                item = withKey(item, protocol::item_key::date, -5);
                item = withKey(item, protocol::item_key::width, -3);
            }
        }
        reply.success(engine::Map{{items, std::move(list)},
                                  {after, engine::Value::integer(next)},
                                  {protocol::page_key::done, done},
                                  {skipped, engine::Value::integer(leftOut)}});
    } else {
        // The same map, from the items encoded when the folder was listed.
        engine::Bytes page;
        // The header promises four pairs, so exactly four keys with their values must follow. A
        // field added to the map above has to be added here too, with the count raised.
        engine::encodeMapHeader(page, 4);
        engine::encodeText(page, items);
        // Must equal the number of items the loop below appends, or the reader would take the next
        // key for an item.
        engine::encodeListHeader(page, std::size_t(stop - start));
        for (qint64 i = start; i < stop; ++i) {
            const engine::Bytes& item = files[std::size_t(ofKind[std::size_t(i)])].encodedItem;
            page.insert(page.end(), item.begin(), item.end());
        }
        engine::encodeText(page, after);
        engine::encodeInteger(page, next);
        engine::encodeText(page, protocol::page_key::done);
        engine::encodeBool(page, done);
        engine::encodeText(page, skipped);
        engine::encodeInteger(page, leftOut);
        reply.successEncoded(std::move(page));
    }

    // Counted after the reply, so with afterPage = 2 the second page still has the old access and
    // the next one the new. Image and video pages share this count.
    ++pagesServed_;
    for (auto it = faults_.begin(); it != faults_.end(); ++it)
        if (it->kind == Fault::Kind::AccessChange && pagesServed_ >= it->afterPage) {
            access_ = it->access;
            faults_.erase(it);
            // Erasing invalidates the iterator, so the loop ends here and a page applies at most
            // one access change.
            break;
        }
}

void SimulatedPhoneHost::serveMeasure(const engine::MethodCall& call, engine::MethodReply reply,
                                      const std::optional<Fault>& fault)
{
    const PhoneMediaFile* file = fileFor(textArg(call.arguments, protocol::media_arg::uri));
    if (!file) {
        reply.error("missing", "The item is no longer available.");
        return;
    }
    // A digest is computed only when the argument is a true boolean and no MissingDigest fault
    // applies.
    const engine::Value* digestArg = call.arguments.find(protocol::media_arg::digest);
    const bool wantDigest = !(fault && fault->kind == Fault::Kind::MissingDigest) && digestArg && digestArg->isBool()
                            && *digestArg->asBool();
    const engine::Value* bytesArg = call.arguments.find(protocol::media_arg::digestBytes);
    // A missing, non-integer or negative limit becomes -1, while 0 is passed on as 0.
    const qint64 head = bytesArg && bytesArg->asInt() && *bytesArg->asInt() >= 0 ? *bytesArg->asInt() : -1;
    // Only the path goes to the pool: `file` points into a listing that may be replaced before the
    // task runs.
    const QString path = file->absolutePath;
    pool_.start([path, wantDigest, head, reply]() mutable {
        using namespace protocol::measure_key;
        if (!wantDigest) {
            reply.success(engine::Map{{size, engine::Value::integer(sizeOfFile(path))}, {digest, engine::Value()}});
            return;
        }
        auto measured = digestOfFile(path, head);
        // The file may have vanished or become unreadable since it was listed; that is an error
        // here, but a null entry in serveMeasureMany.
        if (!measured) {
            reply.error("unreadable", "The item could not be read.");
            return;
        }
        reply.success(engine::Map{{size, engine::Value::integer(measured->size)}, {digest, std::move(measured->hex)}});
    });
}

// Measures many items in one call. The answers stand in the order of the uris, and an item without
// an answer stays null in its place, so one bad item does not fail the rest.
void SimulatedPhoneHost::serveMeasureMany(const engine::MethodCall& call, engine::MethodReply reply)
{
    const engine::Value* digestArg = call.arguments.find(protocol::media_arg::digest);
    const bool wantDigest = digestArg && digestArg->isBool() && *digestArg->asBool();
    const engine::Value* bytesArg = call.arguments.find(protocol::media_arg::digestBytes);
    const qint64 head = bytesArg && bytesArg->asInt() && *bytesArg->asInt() >= 0 ? *bytesArg->asInt() : -1;
    const engine::Value* urisArg = call.arguments.find(protocol::media_arg::uris);
    if (!urisArg || !urisArg->isList()) {
        reply.error("bad-arguments", "uris must be a list");
        return;
    }
    ensureListed();
    const engine::Value uris = *urisArg;  // shares the list
    const std::size_t count = uris.asList()->size();
    // The faults scripted for single items are taken here, in call order.
    auto faults = std::make_shared<std::vector<std::optional<Fault>>>();
    // Taken on this thread because takeFault changes faults_. The list stays empty when no faults
    // are waiting; otherwise it has one entry per uri, so both share an index. The faults looked
    // for are those of the single measure method.
    if (!faults_.empty())
        for (const engine::Value& uri : *uris.asList())
            faults->push_back(takeFault(QString::fromLatin1(m::measure),
                                        uri.isString() ? QString::fromStdString(*uri.asString()) : QString(), false));
    // Looked up and hashed in chunks on the pool, in the listing as it is
    // now; the last chunk to finish replies. A chunk is a few milliseconds
    // of work: enough chunks for every thread with several calls in flight,
    // few enough that handing them out costs the event loop little.
    constexpr std::size_t kChunk = 64;
    // Rounds up: 130 uris make 3 chunks, covering 0 to 63, 64 to 127 and 128 to 129.
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    // Starts with a null for each uri. A chunk writes only to its own positions and the size does
    // not change, so no lock is needed.
    auto answers = std::make_shared<std::vector<engine::Value>>(count);
    auto left = std::make_shared<std::atomic<std::size_t>>(chunks);
    // All chunks hold the same reply, since it is not known beforehand which one will finish last.
    auto shared = std::make_shared<engine::MethodReply>(std::move(reply));
    const auto answer = [answers, shared] {
        shared->success(engine::Map{{protocol::measure_key::items, engine::List(answers->begin(), answers->end())}});
    };
    // Without any chunk nothing would count down to zero, so the empty list is answered here.
    if (chunks == 0) {
        answer();
        return;
    }
    for (std::size_t c = 0; c < chunks; ++c) {
        // The pool is destroyed, waiting for its work, before the rest of
        // the host: `this` outlives the chunk.
        pool_.start([this, listing = listing_, uris, faults, wantDigest, answers, left, answer, head, c] {
            using namespace protocol::measure_key;
            for (std::size_t i = c * kChunk; i < std::min(answers->size(), (c + 1) * kChunk); ++i) {
                const engine::Value& uri = (*uris.asList())[i];
                const std::optional<Fault> own = faults->empty() ? std::nullopt : (*faults)[i];
                const PhoneMediaFile* file = uri.isString() ? fileIn(*listing, *uri.asString()) : nullptr;
                // A fault such as Error on a single item just leaves its null; MissingDigest goes
                // on and still reports the size.
                if (!file || (own && own->kind != Fault::Kind::MissingDigest))
                    continue;  // no answer for this item
                if (!wantDigest || own) {
                    (*answers)[i] = engine::Map{{size, engine::Value::integer(sizeOfFile(file->absolutePath))},
                                                {digest, engine::Value()}};
                    continue;
                }
                auto measured = digestOfFile(file->absolutePath, head);
                if (!measured)
                    continue;  // unreadable: no answer for this item
                (*answers)[i] =
                    engine::Map{{size, engine::Value::integer(measured->size)}, {digest, std::move(measured->hex)}};
            }
            // The atomic countdown reaches zero in exactly one chunk, after the others have stored
            // their answers, so that chunk can read them all.
            if (--*left == 0)
                answer();
        });
    }
}

void SimulatedPhoneHost::serveImage(const engine::MethodCall& call, engine::MethodReply reply,
                                    const std::optional<Fault>& fault, int maxSide)
{
    // Comes before the lookup, so this fault works for any uri, even one that is not listed.
    if (fault && fault->kind == Fault::Kind::BombThumbnail) {
        reply.success(toBytes(decompressionBombPng()));
        return;
    }
    const PhoneMediaFile* file = fileFor(textArg(call.arguments, protocol::media_arg::uri));
    // A missing item or a video gets a null reply rather than an error, the same as an image that
    // gives no bytes below.
    if (!file || !file->isImage()) {
        reply.success({});
        return;
    }
    const QString path = file->absolutePath;
    pool_.start([path, maxSide, reply]() mutable {
        const auto bytes = imageReply(path, maxSide);
        if (bytes)
            reply.success(toBytes(*bytes));
        else
            reply.success({});
    });
}

void SimulatedPhoneHost::serveDelete(const engine::MethodCall& call, engine::MethodReply reply,
                                     const std::optional<Fault>& fault)
{
    QStringList uris;
    // Entries that are not text are dropped and show up in none of the reply's lists.
    if (const engine::Value* list = call.arguments.find(protocol::media_arg::uris); list && list->isList())
        for (const engine::Value& uri : *list->asList())
            if (uri.isString())
                uris << QString::fromStdString(*uri.asString());
    using K = Fault::Kind;
    const auto answer = [](const QStringList& removed, const QStringList& failed, const QStringList& unverified,
                           bool cancelled) {
        const auto list = [](const QStringList& texts) {
            engine::List out;
            for (const QString& text : texts)
                out.push_back(text.toStdString());
            return engine::Value(std::move(out));
        };
        return engine::Map{{protocol::deletion_key::cancelled, cancelled},
                           {protocol::deletion_key::removed, list(removed)},
                           {protocol::deletion_key::failed, list(failed)},
                           {protocol::deletion_key::unverified, list(unverified)}};
    };
    // Answers without asking for confirmation and without touching a file.
    if (fault && fault->kind == K::DeleteCancelled) {
        reply.success(answer({}, {}, {}, true));
        return;
    }
    QPointer<SimulatedPhoneHost> self(this);
    // May run much later, when the confirmation is answered, so it holds copies of its data and
    // checks that the host still exists. A host that is gone and a refusal both read as cancelled.
    auto go = [self, uris, fault, reply, answer](bool allowed) mutable {
        if (!self) {
            reply.success(answer({}, {}, {}, true));
            return;
        }
        if (!allowed) {
            reply.success(answer({}, {}, {}, true));
            return;
        }
        QStringList removed;
        QStringList failed;
        QStringList unverified;
        // The leading dot keeps the folder out of the listing, so moved files do not come back as
        // new items.
        const QString trash = self->options_.mediaDir + QStringLiteral("/.phone-sim-trash");
        for (const QString& uri : uris) {
            // A fault that names this uri comes first; otherwise the fault of the whole call
            // applies. With a DeleteFailed for the whole call, each item fails and no file is
            // moved.
            std::optional<Fault> own = self->takeFault(QString::fromLatin1(m::deleteItems), uri, false, true);
            if (!own)
                own = fault;
            const bool failing = own && own->kind == K::DeleteFailed;
            const PhoneMediaFile* file = self->fileFor(uri);
            // Picked documents can be found by uri but are not part of the media folder, so they
            // are reported as failed and left in place.
            if (failing || !file || file->isDocument) {
                failed << uri;
                continue;
            }
            const QString target = trash + u'/' + file->relativePath;
            // The relative path is kept inside the trash, so files of the same name from different
            // folders do not collide.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::remove(target);  // an earlier copy of the same name
            if (!QFile::rename(file->absolutePath, target)) {
                failed << uri;
                continue;
            }
            // An unverified item stands in both lists: the move was reported as done, but its
            // result was not confirmed.
            removed << uri;
            // Gone from its place and present in the trash: confirmed; anything else is not.
            if ((own && own->kind == K::DeleteUnverified) || QFileInfo::exists(file->absolutePath)
                || !QFileInfo::exists(target))
                unverified << uri;
        }
        // Repeats the whole list: a, b becomes a, b, a, b.
        if (fault && fault->kind == K::DeleteRepeated)
            removed += QStringList(removed);
        if (fault && fault->kind == K::DeleteUnrequested)
            removed << QStringLiteral("sim:never-asked.png");
        // Only after the loop, since `file` points into the current listing, and before the reply,
        // so the next call no longer finds the moved files.
        self->reindex();
        reply.success(answer(removed, failed, unverified, false));
    };
    // With a confirmation callback nothing is moved until it calls `go` with true; without one the
    // deletion runs at once.
    if (options_.confirmDelete)
        options_.confirmDelete(uris, std::move(go));
    else
        go(true);
}

}  // namespace phonesim
