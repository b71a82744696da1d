/*
 * Turns library operations into method calls on the desktop channel, each returning a future that
 * the host's reply or error completes. Small calls go through call(), while load, scan, save and
 * compare leave encoding and reading to pool threads. Three of them share held_, the session and
 * entries of the last walk: scan fills it, save uses it to send only what the app added, and load
 * or a save of other entries clears it. Callbacks capture the messenger, held_ or the promise
 * rather than the gateway itself.
 */
#include "app/features/file_library/data/HostDesktopLibraryGateway.h"

#include "app/features/file_library/data/LibraryReplies.h"
#include "app/services/HostChannels.h"
#include "base/MainThread.h"
#include "engine/MethodCall.h"
#include "engine/StandardCodec.h"
#include "protocol/Channels.h"
#include "protocol/DesktopMethods.h"
#include "protocol/LibraryComparison.h"
#include "protocol/LibraryEntry.h"
#include "protocol/LibraryRemoval.h"
#include "protocol/LibraryWalkSave.h"

namespace bn {

namespace {

namespace method = protocol::desktop_method;
namespace key = protocol::desktop_key;
namespace removal = protocol::removal_key;

// For calls where only success or failure counts: the reply's value is dropped, whatever it is.
Result<void> asVoid(const Result<engine::Value>& reply)
{
    if (!reply)
        return reply.error();
    return ok();
}

Error missingReply(const char* what)
{
    return Error::type(QStringLiteral("The %1 reply is missing").arg(QLatin1String(what)));
}

}  // namespace

HostDesktopLibraryGateway::HostDesktopLibraryGateway(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger))
{}

// The way for calls with small arguments, which are built before the call is made; the large
// documents use the off-main variants instead.
void HostDesktopLibraryGateway::call(const char* name, const engine::Value& arguments, RawCallback done) const
{
    invokeHostMethod(messenger_, protocol::kDesktopChannel, name, arguments).then(std::move(done));
}

// Shared by trash and deletePermanently, so both send the host the same terms for an entry.
engine::Value HostDesktopLibraryGateway::removalArguments(const DesktopFileEntry& entry,
                                                          const DesktopLibraryRemovalTerms& terms)
{
    engine::Map map;
    map.emplace_back(removal::entry, entry.toJson());
    // Keeper and days are left out when unset rather than sent as null; unknown is sent either
    // way.
    if (terms.keeper)
        map.emplace_back(removal::keeper, terms.keeper->toJson());
    if (terms.days)
        map.emplace_back(removal::days, engine::Value::integer(*terms.days));
    map.emplace_back(removal::unknown, terms.unknown);
    return engine::Value(std::move(map));
}

// The scan documents (up to 100,000 entries) are written and encoded on pool
// threads, and the replies read there from their bytes straight into the
// records: the UI thread only hands bytes over.

Future<DesktopLibrarySetup> HostDesktopLibraryGateway::load(const ScanPtr& current)
{
    // The loaded scan replaces the walk's entries, and the host lets go of them.
    *held_ = {};
    // The lambda owns a reference to current, which keeps the scan alive until a pool thread has
    // written it. Without a scan the arguments are an empty map.
    return invokeHostMethodReadingBytes<DesktopLibrarySetup>(
        messenger_, protocol::kDesktopChannel, method::libraryLoad,
        [current] {
            engine::Map arguments;
            if (current)
                arguments.emplace_back(key::current, current->toJson());
            return engine::Value(std::move(arguments));
        },
        readLibrarySetupReply);
}

Future<ScanPtr> HostDesktopLibraryGateway::scan(const std::string& session)
{
    // A promise of its own is needed because held_ has to be filled before the caller sees the
    // scan.
    Promise<ScanPtr> done;
    invokeHostMethodReadingBytes<ScanPtr>(
        messenger_, protocol::kDesktopChannel, method::libraryScan,
        [session] {
            return engine::Value(engine::Map{{key::session, session}});
        },
        readLibraryScanReply)
        .then([done, held = held_, session](const Result<ScanPtr>& scan) {
            // Filled before the promise completes, so a save started from the completion already
            // finds the walk. A failed scan leaves the earlier walk in place.
            if (scan)
                *held = {session, scan.value()->entries()};
            done.complete(scan);
        });
    return done.future();
}

Future<void> HostDesktopLibraryGateway::save(const ScanPtr& scan)
{
    Promise<void> done;
    // The short form is valid only for exactly the entries the walk returned. An empty session
    // means no walk is held, and a scan with an entry removed no longer matches; both are sent
    // whole.
    if (held_->session.empty() || scan->entries() != held_->entries) {
        // Entries of the walk never come back once the scan moved on.
        *held_ = {};
        saveWhole(messenger_, scan, done);
        return done.future();
    }
    // Only what the app added to the walk's entries: groups and flags.
    invokeHostMethodOffMain<bool>(
        messenger_, protocol::kDesktopChannel, method::librarySaveWalk,
        [scan, session = held_->session] {
            // The session stands in for the entries, which the host matches to the walk it holds;
            // the scan is captured so that its groups live until they are encoded.
            return protocol::LibraryWalkSave{.session = session,
                                             .groups = scan->groups(),
                                             .scannedAt = scan->scannedAt().toMSecsSinceEpoch(),
                                             .duplicatesChecked = scan->duplicatesChecked(),
                                             .skipped = scan->skipped(),
                                             .complete = scan->complete()}
                .toValue();
        },
        [](Result<engine::Value> reply) -> Result<bool> {
            if (!reply)
                return reply.error();
            // Anything but the boolean true, a missing value included, counts as not stored and
            // leads to the whole save.
            return reply.value().asBool() == std::optional<bool>(true);
        })
        .then([messenger = messenger_, held = held_, scan, done](const Result<bool>& stored) {
            // Three outcomes: true ends the save, any other reply or NotImplemented falls back to
            // the whole document, and any other error goes to the caller without a second attempt.
            if (stored && stored.value()) {
                // The host lets go of the walk once a comparison's groups are stored.
                if (scan->duplicatesChecked())
                    *held = {};
                return void(done.complete(ok()));
            }
            // The host no longer holds the walk, or has no such method.
            if (!stored && stored.error().kind != ErrorKind::NotImplemented)
                return void(done.complete(stored.error()));
            // The same promise is passed on, so the caller waits on one future whichever way the
            // scan is stored.
            saveWhole(messenger, scan, done);
        });
    return done.future();
}

// Takes the messenger and the promise as arguments because save also calls it from a callback that
// does not hold the gateway.
void HostDesktopLibraryGateway::saveWhole(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                          const ScanPtr& scan, Promise<void> done)
{
    invokeHostMethodOffMain<void>(
        messenger, protocol::kDesktopChannel, method::librarySave, [scan] { return scan->toJson(); },
        [](Result<engine::Value> reply) { return asVoid(reply); })
        .then([done](const Result<void>& saved) { done.complete(saved); });
}

Future<bool> HostDesktopLibraryGateway::grant(const std::string& kind, bool additional)
{
    Promise<bool> done;
    // The host is told the opposite of additional: asking for an additional grant sends reuse as
    // false.
    call(method::grantAccess, engine::Map{{key::kind, kind}, {key::reuse, !additional}},
         [done](Result<engine::Value> reply) {
             if (!reply)
                 return void(done.complete(reply.error()));
             // Any reply but null counts as granted. Null gives false, not an error, so callers
             // must tell a refusal from a failure.
             done.complete(!reply.value().isNull());
         });
    return done.future();
}

Future<void> HostDesktopLibraryGateway::cancel()
{
    Promise<void> done;
    // Completes with the answer to this call alone; the future of the operation being stopped is
    // completed by its own reply.
    call(method::libraryCancel, {}, [done](Result<engine::Value> reply) { done.complete(asVoid(reply)); });
    return done.future();
}

Future<void> HostDesktopLibraryGateway::begin()
{
    Promise<void> done;
    call(method::libraryBegin, {}, [done](Result<engine::Value> reply) { done.complete(asVoid(reply)); });
    return done.future();
}

Future<std::string> HostDesktopLibraryGateway::trash(const DesktopFileEntry& entry,
                                                     const DesktopLibraryRemovalTerms& terms)
{
    Promise<std::string> done;
    call(method::libraryTrash, removalArguments(entry, terms), [done](Result<engine::Value> reply) {
        if (!reply)
            return void(done.complete(reply.error()));
        const std::string* token = reply.value().asString();
        // Success without a text token is reported as a type error, since restore() would have
        // nothing to name the item by.
        if (!token)
            return void(done.complete(Error::type(QStringLiteral("The trash reply must be an undo token"))));
        done.complete(*token);
    });
    return done.future();
}

Future<void> HostDesktopLibraryGateway::deletePermanently(const DesktopFileEntry& entry,
                                                          const DesktopLibraryRemovalTerms& terms)
{
    Promise<void> done;
    // Unlike trash, this yields no token, so there is nothing to hand to restore() afterwards.
    call(method::libraryDeletePermanently, removalArguments(entry, terms),
         [done](Result<engine::Value> reply) { done.complete(asVoid(reply)); });
    return done.future();
}

Future<DesktopFileEntry> HostDesktopLibraryGateway::restore(const std::string& token)
{
    Promise<DesktopFileEntry> done;
    call(method::libraryRestore, engine::Map{{key::token, token}}, [done](Result<engine::Value> reply) {
        if (!reply)
            return void(done.complete(reply.error()));
        // Null is caught before fromMap and gets an error that names the restore reply.
        if (reply.value().isNull())
            return void(done.complete(missingReply("restore")));
        done.complete(DesktopFileEntry::fromMap(reply.value()));
    });
    return done.future();
}

Future<bool> HostDesktopLibraryGateway::reveal(const DesktopFileEntry& entry)
{
    Promise<bool> done;
    call(method::libraryReveal, engine::Map{{key::entry, entry.toJson()}}, [done](Result<engine::Value> reply) {
        if (!reply)
            return void(done.complete(reply.error()));
        // Only the boolean true means the item was shown; null or another type gives false rather
        // than an error.
        done.complete(reply.value().asBool() == std::optional<bool>(true));
    });
    return done.future();
}

Future<std::string> HostDesktopLibraryGateway::hash(const DesktopFileEntry& entry)
{
    Promise<std::string> done;
    call(method::libraryHash, engine::Map{{key::entry, entry.toJson()}}, [done](Result<engine::Value> reply) {
        if (!reply)
            return void(done.complete(reply.error()));
        const std::string* hash = reply.value().asString();
        // Only the type is checked here: any text, even an empty one, is passed on as the hash.
        if (!hash)
            return void(done.complete(Error::type(QStringLiteral("The hash reply must be text"))));
        done.complete(*hash);
    });
    return done.future();
}

// Writes the encoded call directly, method name first and then the argument map, so that no Value
// tree has to be built for thousands of entries.
engine::Bytes HostDesktopLibraryGateway::compareCall(const std::vector<EntryPtr>& entries, bool whole)
{
    namespace entry_key = protocol::entry_key;
    namespace compare_key = protocol::compare_key;
    engine::Bytes out;
    // An estimate that saves regrowing, not a limit: 16384 files reserve 64 + 16384 * 192 =
    // 3145792 bytes, and longer paths just make the buffer grow.
    out.reserve(64 + entries.size() * 192);
    engine::encodeText(out, method::libraryCompare);
    // The header announces two pairs, entries and whole. Adding or dropping a pair means changing
    // this number, or the reader loses its place in the bytes.
    engine::encodeMapHeader(out, 2);
    engine::encodeText(out, compare_key::entries);
    engine::encodeListHeader(out, entries.size());
    for (const EntryPtr& entry : entries) {
        // Four pairs follow for each entry, and the count must match them. Only these fields are
        // sent, not the full entry that toJson gives.
        engine::encodeMapHeader(out, 4);
        engine::encodeText(out, entry_key::root);
        engine::encodeText(out, entry->root);
        engine::encodeText(out, entry_key::path);
        engine::encodeText(out, entry->path);
        engine::encodeText(out, entry_key::app);
        engine::encodeBool(out, entry->app);
        engine::encodeText(out, entry_key::identity);
        engine::encodeText(out, entry->identity);
    }
    engine::encodeText(out, compare_key::whole);
    engine::encodeBool(out, whole);
    return out;
}

Result<std::vector<ContentDigest>> HostDesktopLibraryGateway::readDigests(const engine::Value& reply,
                                                                          std::size_t expected)
{
    auto files = protocol::readComparedFiles(reply);
    if (!files)
        return Error::type(QString::fromStdString(files.error().message));
    // The digests built below carry no path, so an answer is tied to its file by position. A list
    // that is too short or too long would break that, and the whole reply is refused.
    if (files.value().size() != expected)
        return Error::type(QStringLiteral("The compare reply must answer every file"));
    std::vector<ContentDigest> digests;
    digests.reserve(expected);
    // An error on a single file travels inside its digest and leaves the other files' answers
    // usable.
    for (const protocol::ComparedFile& file : files.value())
        digests.push_back(ContentDigest{file.digest, file.whole, file.error});
    return digests;
}

Future<std::vector<ContentDigest>> HostDesktopLibraryGateway::compare(const std::vector<EntryPtr>& entries, bool whole)
{
    // Thousands of files a call: the arguments are built and encoded, and the
    // reply read, on pool threads.
    return invokeEncodedHostMethodOffMain<std::vector<ContentDigest>>(
        messenger_, protocol::kDesktopChannel, method::libraryCompare,
        [entries, whole] { return compareCall(entries, whole); },
        [expected = entries.size()](Result<engine::Value> reply) -> Result<std::vector<ContentDigest>> {
            // A failed call fails the whole batch, unlike an error on one file.
            if (!reply)
                return reply.error();
            return readDigests(reply.value(), expected);
        });
}

}  // namespace bn
