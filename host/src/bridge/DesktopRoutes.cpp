/*
 * Translates each desktop call's arguments into the types its handler takes. Some routes answer
 * the reply themselves; the others return a job for the worker, with nullopt standing for not
 * implemented. Arguments are read before the job is returned, so a job carries its own copies and
 * only refers to objects the bridge owns. The routes share the stop flag: one sets it to interrupt
 * work, and beginning or scanning clears it.
 */
#include "host/src/bridge/DesktopRoutes.h"

#include "engine/StandardCodec.h"
#include "host/src/bridge/HostGrantMethods.h"
#include "host/src/bridge/HostSystemMethods.h"
#include "host/src/bridge/ScanProgressStream.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/grants/GrantStore.h"
#include "host/src/library/LibraryDocument.h"
#include "host/src/library/LibraryStopFlag.h"
#include "host/src/storage/StorageAndStateMethods.h"
#include "protocol/DesktopMethods.h"
#include "protocol/FolderItem.h"
#include "protocol/LibraryRemoval.h"
#include "protocol/LoadReply.h"

namespace bnhost::routes {
namespace {

namespace key = protocol::desktop_key;

// Gives nullopt for a missing key and for a value that is not a string, so callers treat the two
// alike.
std::optional<std::string> textArgument(const engine::Value& arguments, const char* name)
{
    const engine::Value* value = arguments.find(name);
    if (value && value->isString())
        return *value->asString();
    return std::nullopt;
}

// A folder item the host cannot read is answered as one that changed.
Job refusedItem()
{
    // The refusal is a job that throws, not nullopt, because nullopt would tell the app that the
    // method does not exist.
    return []() -> engine::Value { throw HostFailure(HostError::changed); };
}

}  // namespace

void progressAvailable(RouteContext&, const engine::Value&, engine::MethodReply reply) { reply.success(true); }

void cancelLibrary(RouteContext& context, const engine::Value&, engine::MethodReply reply)
{
    // Only raises the flag; the reply does not wait for the running operation to notice it and
    // stop.
    context.stop.set(true);
    reply.success();
}

void beginLibrary(RouteContext& context, const engine::Value&, engine::MethodReply reply)
{
    context.stop.set(false);
    reply.success();
}

// Answers false when no entry map was sent, and not implemented when the handler has no job.
// Otherwise the job, which yields the path to show, is handed with the reply to the system
// methods, which then owe the answer.
void revealInLibrary(RouteContext& context, const engine::Value& arguments, engine::MethodReply reply)
{
    const engine::Value* entry = arguments.find(key::entry);
    if (!entry || !entry->isMap()) {
        reply.success(false);
        return;
    }
    std::optional<Job> job = context.library.reveal(protocol::SentLibraryEntry::fromValue(*entry));
    if (!job || !*job) {
        reply.notImplemented();
        return;
    }
    context.system.reveal(std::move(*job), std::move(reply));
}

void grantAccess(RouteContext& context, const engine::Value& arguments, engine::MethodReply reply)
{
    context.grants.grantAccess(arguments, std::move(reply));
}

void storage(RouteContext& context, const engine::Value&, engine::MethodReply reply)
{
    answerStorage(context.mediaHome, std::move(reply));
}

void localStatePath(RouteContext&, const engine::Value&, engine::MethodReply reply)
{
    answerLocalStatePath(std::move(reply));
}

void openSystemTool(RouteContext& context, const engine::Value& arguments, engine::MethodReply reply)
{
    context.system.open(arguments, std::move(reply));
}

// An absent "current" stays nullopt, while a present value of any type is converted and left for
// the job to judge.
std::optional<EncodedJob> loadLibrary(RouteContext& context, const engine::Value& arguments)
{
    std::optional<library::LibraryDocument> current;
    if (const engine::Value* value = arguments.find(key::current))
        current = library::LibraryDocument::fromValue(*value);
    // The reply holds the whole library: encoded on the worker, not on the main thread.
    return context.library.load(std::move(current));
}

std::optional<EncodedJob> scanLibrary(RouteContext& context, const engine::Value& arguments)
{
    // Drops a cancel left from earlier work before the job exists, so a cancel sent after this
    // point still stops the scan.
    context.stop.set(false);
    const std::string session = textArgument(arguments, key::session).value_or("");
    // The lambda holds its own share of the stream, so the sender stays valid for as long as the
    // scan keeps it. Progress becomes a plain Value only here.
    ProgressSend send = [stream = context.progress](const protocol::ScanProgress& progress) {
        stream->send(progress.toValue());
    };
    return context.library.scan(session, std::move(send));
}

// A missing or malformed entry is passed on as if an empty map had been sent, leaving the
// handler's job to decide the answer.
std::optional<Job> hashInLibrary(RouteContext& context, const engine::Value& arguments)
{
    const engine::Value* entry = arguments.find(key::entry);
    return context.library.hash(entry && entry->isMap() ? protocol::SentLibraryEntry::fromValue(*entry)
                                                        : protocol::SentLibraryEntry{.isMap = true});
}

std::optional<EncodedJob> compareInLibrary(RouteContext& context, const engine::Value& arguments)
{
    std::optional<Job> compare = context.library.compare(protocol::LibraryCompareRequest::fromValue(arguments));
    // The empty function has to be caught here: once wrapped, it would look like a real job and
    // throw std::bad_function_call when run.
    if (!compare || !*compare)
        return std::nullopt;
    // An answer per file, thousands of them: encoded on the worker too.
    return EncodedJob([compare = std::move(*compare)] { return engine::encode(compare()); });
}

std::optional<Job> saveLibrary(RouteContext& context, const engine::Value& arguments)
{
    return context.library.save(library::LibraryDocument::fromValue(arguments));
}

// A request that cannot be read still yields a job, one that fails with invalidCache, so the app
// gets that error and not "not implemented".
std::optional<Job> saveLibraryWalk(RouteContext& context, const engine::Value& arguments)
{
    auto request = protocol::LibraryWalkSave::fromValue(arguments);
    if (!request)
        return Job([]() -> engine::Value { throw HostFailure(HostError::invalidCache); });
    return context.library.saveWalk(std::move(request).value());
}

std::optional<Job> trashInLibrary(RouteContext& context, const engine::Value& arguments)
{
    return context.library.trash(protocol::LibraryRemoval::fromValue(arguments));
}

std::optional<Job> deleteInLibrary(RouteContext& context, const engine::Value& arguments)
{
    return context.library.deletePermanently(protocol::LibraryRemoval::fromValue(arguments));
}

// A missing token becomes an empty string and is left to the handler, unlike in restoreFolder.
std::optional<Job> restoreInLibrary(RouteContext& context, const engine::Value& arguments)
{
    return context.library.restore(textArgument(arguments, key::token).value_or(""));
}

// The job keeps a reference to the context itself, so the context must outlive it. Locations are
// read outside the try block: a failure there fails the call, while a failing stored scan is
// merely omitted.
std::optional<Job> load(RouteContext& context, const engine::Value&)
{
    return Job([&context] {
        protocol::LoadReply result{context.access.locations(), std::nullopt};
        try {
            result.scan = context.folders.storedScan();
        } catch (...) {
            // "load" never fails: a problem with the stored scan leaves it out.
        }
        return result.toValue();
    });
}

std::optional<Job> forgetAccess(RouteContext& context, const engine::Value& arguments)
{
    const auto id = textArgument(arguments, key::id);
    if (!id)
        return std::nullopt;
    // Captures the store by reference and the id by value, since the arguments need not outlive
    // this call.
    return Job([&access = context.access, id = *id] {
        access.forget(id);
        return engine::Value();
    });
}

// The job answers the notice's text, or a null value when there is none.
std::optional<Job> settingsNotice(RouteContext& context, const engine::Value&)
{
    return Job([&access = context.access] {
        const std::optional<std::string> notice = access.settingsNotice();
        return notice ? engine::Value(*notice) : engine::Value();
    });
}

// Passes the arguments on unconverted; checking the document is up to the folder handler.
std::optional<Job> saveScan(RouteContext& context, const engine::Value& arguments)
{
    return context.folders.saveScan(arguments);
}

// An item that cannot be read gives the failing job of refusedItem; a readable one goes to the
// handler, which may still answer nullopt.
std::optional<Job> trashFolder(RouteContext& context, const engine::Value& arguments)
{
    const auto item = protocol::FolderItem::fromValue(arguments);
    return item ? context.folders.trash(*item) : refusedItem();
}

std::optional<Job> deleteFolder(RouteContext& context, const engine::Value& arguments)
{
    const auto item = protocol::FolderItem::fromValue(arguments);
    return item ? context.folders.deletePermanently(*item) : refusedItem();
}

// Without a token there is nothing to look up, so the call is answered as not implemented and the
// handler is not asked.
std::optional<Job> restoreFolder(RouteContext& context, const engine::Value& arguments)
{
    const auto token = textArgument(arguments, key::token);
    if (!token)
        return std::nullopt;
    return context.folders.restore(*token);
}

}  // namespace bnhost::routes
