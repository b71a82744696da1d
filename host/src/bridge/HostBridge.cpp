/*
 * Receives the app's method calls, finds each in one route table and either answers it at once or
 * hands a job to the worker. A desktop message enters through receive(), which decodes it on the
 * main thread and passes it to handle(), or sends a large one to receiveOnWorker() undecoded.
 * Media and system calls arrive at handle() already decoded. Both paths check the busy gate before
 * they start a job and build it with jobFor(). Jobs use the bridge's members by reference, so the
 * destructor joins the worker before they go away.
 */
#include "host/src/bridge/HostBridge.h"

#include <QPointer>
#include <variant>

#include "base/Logging.h"
#include "base/UserFolders.h"
#include "engine/MethodCall.h"
#include "engine/StandardCodec.h"
#include "host/src/bridge/DesktopRoutes.h"
#include "host/src/bridge/Failure.h"
#include "host/src/bridge/HostGrantMethods.h"
#include "host/src/bridge/HostSystemMethods.h"
#include "host/src/bridge/RecoveryNotice.h"
#include "host/src/bridge/ScanProgressStream.h"
#include "host/src/bridge/StartupRecovery.h"
#include "host/src/system/FreedesktopOpener.h"
#include "protocol/DesktopMethods.h"
#include "protocol/ErrorCodes.h"
#include "protocol/MediaMethods.h"
#include "protocol/SystemMethods.h"

namespace bnhost {

// One row of the method table.
struct HostBridge::Route {
    // probe: answered even while another operation runs; busy: refused then
    // with the "busy" error; free: a channel that never looks at the gate.
    enum class Gate { probe, busy, free };
    // no: the access store is used as it is; first: the worker reloads it
    // before the job; byHandler: the handler has the worker reload it
    // once it accepted the arguments.
    enum class Reload { no, first, byHandler };
    // main: decoded on the main thread; worker: a call of kWorkerDecodedBytes
    // or more (a library document, a batch of comparisons) is decoded,
    // handled and dropped on the worker.
    enum class Decode { main, worker };
    using Answers = void (*)(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
    using Works = std::optional<Job> (*)(RouteContext&, const engine::Value& arguments);
    using Encodes = std::optional<EncodedJob> (*)(RouteContext&, const engine::Value& arguments);

    // Views of the protocol's constants, which must outlive the static table.
    std::string_view channel;
    std::string_view method;
    Gate gate;
    Reload reload;
    // Matters only for large desktop messages; a small call is decoded on the main thread even
    // when this says worker.
    Decode decode;
    // The type of the handler decides the path. An Answers handler gets the reply and sends the
    // answer itself; a Works or Encodes handler checks the arguments and returns a job, and the
    // bridge replies with what the job yields.
    std::variant<Answers, Works, Encodes> handler;
};

// Returns null for an unknown pair. The result points into a static table and stays valid, so a
// job on the worker can keep a reference to its route.
const HostBridge::Route* HostBridge::routeFor(std::string_view channel, const std::string& name)
{
    using Gate = Route::Gate;
    using Reload = Route::Reload;
    using Decode = Route::Decode;
    namespace method = protocol::desktop_method;
    constexpr std::string_view desktop = protocol::kDesktopChannel;
    constexpr std::string_view media = protocol::kMediaChannel;
    constexpr std::string_view system = protocol::kSystemChannel;
    static const Route table[] = {
        // channel, method, gate, access store, decoded on, handler
        {desktop, method::libraryProgressAvailable, Gate::probe, Reload::no, Decode::main, &routes::progressAvailable},
        {desktop, method::libraryCancel, Gate::probe, Reload::no, Decode::main, &routes::cancelLibrary},
        {desktop, method::libraryLoad, Gate::busy, Reload::first, Decode::worker, &routes::loadLibrary},
        {desktop, method::libraryScan, Gate::busy, Reload::first, Decode::main, &routes::scanLibrary},
        {desktop, method::libraryHash, Gate::busy, Reload::no, Decode::main, &routes::hashInLibrary},
        {desktop, method::libraryCompare, Gate::busy, Reload::no, Decode::worker, &routes::compareInLibrary},
        {desktop, method::libraryBegin, Gate::busy, Reload::no, Decode::main, &routes::beginLibrary},
        {desktop, method::librarySave, Gate::busy, Reload::no, Decode::worker, &routes::saveLibrary},
        {desktop, method::librarySaveWalk, Gate::busy, Reload::no, Decode::worker, &routes::saveLibraryWalk},
        {desktop, method::libraryTrash, Gate::busy, Reload::no, Decode::main, &routes::trashInLibrary},
        {desktop, method::libraryDeletePermanently, Gate::busy, Reload::no, Decode::main, &routes::deleteInLibrary},
        {desktop, method::libraryRestore, Gate::busy, Reload::no, Decode::main, &routes::restoreInLibrary},
        {desktop, method::libraryReveal, Gate::busy, Reload::no, Decode::main, &routes::revealInLibrary},
        {desktop, method::load, Gate::busy, Reload::first, Decode::main, &routes::load},
        {desktop, method::grantAccess, Gate::busy, Reload::byHandler, Decode::main, &routes::grantAccess},
        {desktop, method::forgetAccess, Gate::busy, Reload::no, Decode::main, &routes::forgetAccess},
        {desktop, method::settingsNotice, Gate::busy, Reload::first, Decode::main, &routes::settingsNotice},
        {desktop, method::saveScan, Gate::busy, Reload::no, Decode::main, &routes::saveScan},
        {desktop, method::trash, Gate::busy, Reload::no, Decode::main, &routes::trashFolder},
        {desktop, method::deletePermanently, Gate::busy, Reload::no, Decode::main, &routes::deleteFolder},
        {desktop, method::restore, Gate::busy, Reload::no, Decode::main, &routes::restoreFolder},
        {media, protocol::media_method::storage, Gate::free, Reload::no, Decode::main, &routes::storage},
        {media, protocol::media_method::localStatePath, Gate::free, Reload::no, Decode::main, &routes::localStatePath},
        {system, protocol::system_method::open, Gate::free, Reload::no, Decode::main, &routes::openSystemTool},
    };
    // Both names must match, so the same method name on another channel is a different route.
    for (const Route& route : table)
        if (route.channel == channel && route.method == name)
            return &route;
    return nullptr;
}

HostBridge::HostBridge(std::shared_ptr<engine::BinaryMessenger> messenger, HostOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      messenger_(std::move(messenger)),
      progress_(std::make_shared<ScanProgressStream>()),
      access_(options_.home, options_.settingsPath),
      recoveryNotice_(std::make_unique<RecoveryNotice>()),
      opener_(options_.opener ? options_.opener : std::make_shared<FreedesktopOpener>()),
      worker_(std::make_unique<GatedWorker>()),
      desktopChannel_(messenger_, protocol::kDesktopChannel),
      mediaChannel_(messenger_, protocol::kMediaChannel),
      systemChannel_(messenger_, protocol::kSystemChannel),
      progressChannel_(messenger_, protocol::kScanProgressChannel)
{
    // The default goes in before the system methods are built, since they are given this function
    // below.
    if (!options_.findProgram)
        options_.findProgram = defaultProgramFinder();
    // Both handlers exist from the start, so the main thread and the worker
    // never race to create them.
    const BridgeServices services{access_, stop_, *opener_, options_, *recoveryNotice_};
    // A factory in the options takes the place of the default one. Either may return null, and
    // then an object of the base class stands in, because the context below dereferences both
    // pointers.
    library_ = options_.makeLibrary ? options_.makeLibrary(services) : makeLibraryMethods(services);
    folders_ = options_.makeFolders ? options_.makeFolders(services) : makeFolderMethods(services);
    if (!library_)
        library_ = std::make_unique<LibraryMethods>();
    if (!folders_)
        folders_ = std::make_unique<FolderMethods>();
    grants_ = std::make_unique<HostGrantMethods>(access_, options_.picker, *worker_);
    system_ = std::make_unique<HostSystemMethods>(access_, *opener_, options_.findProgram, *worker_);
    mediaHome_ = options_.home ? access_.home() : bn::fs::homeFolder();
    // Needs the library, folder, grant and system objects to exist, so it comes after all of them
    // and before the first handler is registered.
    context_.reset(new RouteContext{access_, stop_, progress_, *library_, *folders_, *grants_, *system_, mediaHome_});

    progressChannel_.setStreamHandler(progress_);
    // Becomes null when the bridge is destroyed. A handler called after that finds no bridge
    // instead of using a dangling pointer.
    QPointer<HostBridge> self(this);
    for (engine::MethodChannel* channel : {&mediaChannel_, &systemChannel_}) {
        const std::string name = channel->name();
        channel->setMethodCallHandler([self, name](const engine::MethodCall& call, engine::MethodReply reply) {
            if (self)
                self->handle(name, call, std::move(reply));
            else if (name == protocol::kSystemChannel)
                reply.success(false);
        });
    }
    // The desktop channel takes the raw message, so that a large library
    // document is decoded on the worker rather than on the main thread.
    messenger_->setMessageHandler(desktopChannel_.name(), [self](const engine::Bytes& message, engine::ReplyPtr reply) {
        if (self)
            self->receive(message, std::move(reply));
    });
    // Before the first request: what removals of an earlier run left.
    recovery_ = std::make_unique<StartupRecovery>(worker_->worker(), *recoveryNotice_, bn::fs::dataHome(),
                                                  options_.home, options_.settingsPath);
}

HostBridge::~HostBridge()
{
    // A running library operation stops at its next check; then the worker
    // is joined before anything it uses goes away.
    stop_.set(true);
    // The recovery was given a reference to the serial worker, so it has to go while that worker
    // still exists.
    recovery_.reset();
    worker_.reset();
}

bool HostBridge::busy() const { return worker_->busy(); }

// Chooses the decoding thread by size and route. A librarySave message of 70,000 bytes is over the
// limit of 65,536 and goes to the worker; a libraryTrash message of the same size is decoded here
// because its route says main, and so is a librarySave of 1,000 bytes.
void HostBridge::receive(const engine::Bytes& message, engine::ReplyPtr reply)
{
    if (message.size() >= kWorkerDecodedBytes) {
        // Only the method's name is read here.
        const std::optional<std::string> name = engine::methodNameOf(message);
        // A message whose name cannot be read, or is not in the table, has no route here and falls
        // through to the full decoding below, which reports it.
        const Route* route = name ? routeFor(protocol::kDesktopChannel, *name) : nullptr;
        if (route && route->decode == Route::Decode::worker) {
            receiveOnWorker(*route, message, engine::MethodReply(std::move(reply)));
            return;
        }
    }
    // Everything else as a method channel handles it.
    auto decoded = engine::decodeMethodCall(message);
    // A message that cannot be decoded is answered at once, without a look at the gate, so the
    // caller gets an error even while an operation runs.
    if (const auto* error = std::get_if<engine::DecodeError>(&decoded)) {
        qCWarning(bn::lcHost, "desktop: a malformed method call: %s", error->message.c_str());
        reply->send(
            engine::encodeErrorEnvelope(engine::MethodError{"decode", "Malformed method call: " + error->message, {}}));
        return;
    }
    try {
        // The reply pointer is copied rather than moved, because the catch clause below needs it
        // to report what a handler threw on the main thread.
        handle(protocol::kDesktopChannel, std::get<engine::MethodCall>(decoded), engine::MethodReply(reply));
    } catch (const std::exception& e) {
        qCWarning(bn::lcHost, "desktop method '%s' threw: %s", std::get<engine::MethodCall>(decoded).method.c_str(),
                  e.what());
        reply->send(engine::encodeErrorEnvelope(engine::MethodError{"exception", e.what(), {}}));
    }
}

// Starts on the main thread, where the gate is checked before the costly decoding, so a refused
// call costs little. The route's handler then runs on the worker, unlike in handle(), and so must
// not rely on the main thread.
void HostBridge::receiveOnWorker(const Route& route, const engine::Bytes& message, engine::MethodReply reply)
{
    // Set up before the gate, so that a busy refusal is logged too.
    observeErrors(protocol::kDesktopChannel, std::string(route.method), reply);
    if (worker_->busy()) {
        reply.error(protocol::error_code::busy, kBusyMessage);
        return;
    }
    // The message is copied into the job because the reference is only good during this call. The
    // route is captured by reference, which its static table allows.
    worker_->answer(std::string(route.method), std::move(reply), [this, &route, message]() -> GatedWorker::Answer {
        auto decoded = engine::decodeMethodCall(message);
        const auto* call = std::get_if<engine::MethodCall>(&decoded);
        // The name was readable but the rest was not. The throw is caught in
        // GatedWorker::answer(), and failure() turns invalidCache into the general unavailable
        // reply.
        if (!call)
            throw HostFailure(HostError::invalidCache);
        const GatedWorker::AnswerJob job = jobFor(route, call->arguments);
        // An empty job becomes the same unavailable reply here, where handle() would answer not
        // implemented.
        if (!job)
            throw HostFailure(HostError::invalidCache);
        // Called directly rather than posted, as this already runs on the worker and the gate is
        // held for it.
        return job();
    });
}

void HostBridge::observeErrors(std::string_view channel, const std::string& method, engine::MethodReply& reply)
{
    // The channel view is copied into a string, since the reply can outlive the caller's text.
    reply.observeErrors([channel = std::string(channel), method](const std::string& code, const std::string& message) {
        qCWarning(bn::lcHost).noquote() << QString::fromStdString(channel) << QString::fromStdString(method)
                                        << "failed:" << QString::fromStdString(code) << QString::fromStdString(message);
    });
}

// Works in a fixed order: log, look up, gate, then run. While an operation runs, libraryCancel
// passes as a probe, libraryHash is refused as busy, and storage on the media channel is served
// because only the desktop channel is gated.
void HostBridge::handle(std::string_view channel, const engine::MethodCall& call, engine::MethodReply reply)
{
    observeErrors(channel, call.method, reply);
    const Route* route = routeFor(channel, call.method);
    if (!route)
        qCWarning(bn::lcHost).noquote() << QString::fromUtf8(channel.data(), qsizetype(channel.size()))
                                        << "has no method" << QString::fromStdString(call.method);
    // On the desktop channel an unknown method waits at the gate like the others.
    if (worker_->busy() && channel == protocol::kDesktopChannel && !(route && route->gate == Route::Gate::probe)) {
        reply.error(protocol::error_code::busy, kBusyMessage);
        return;
    }
    if (!route) {
        // The system channel answers what it cannot open with false.
        if (channel == protocol::kSystemChannel)
            reply.success(false);
        else
            reply.notImplemented();
        return;
    }
    // These handlers run right here on the main thread and take over the reply, so sending an
    // answer is up to them.
    if (const auto* answers = std::get_if<Route::Answers>(&route->handler)) {
        (*answers)(*context_, call.arguments, std::move(reply));
        return;
    }
    // An empty job leaves the answer empty: not implemented.
    if (GatedWorker::AnswerJob job = jobFor(*route, call.arguments))
        worker_->answer(call.method, std::move(reply), std::move(job));
    else
        reply.notImplemented();
}

// Runs the handler now, on the caller's thread, to check the arguments; the job it returns runs
// later. The route must not hold an Answers handler, because std::get would then throw
// std::bad_variant_access.
GatedWorker::AnswerJob HostBridge::jobFor(const Route& route, const engine::Value& arguments)
{
    GatedWorker::AnswerJob job;
    if (const auto* encodes = std::get_if<Route::Encodes>(&route.handler)) {
        // Two things can be missing: the optional may hold nothing, or it may hold an empty
        // function. Either leaves the job empty, so callers need a single test.
        if (std::optional<EncodedJob> encoded = (*encodes)(*context_, arguments); encoded && *encoded)
            job = [encoded = std::move(*encoded)]() -> GatedWorker::Answer { return GatedWorker::Encoded{encoded()}; };
    } else if (std::optional<Job> works = (*std::get<Route::Works>(route.handler))(*context_, arguments);
               works && *works) {
        // The wrapper converts the plain value to the answer type that GatedWorker expects; the
        // branch above marks its bytes as already encoded.
        job = [works = std::move(*works)]() -> GatedWorker::Answer { return works(); };
    }
    // With byHandler the job is returned as it is too, because there the handler arranges the
    // reload itself.
    if (!job || route.reload != Route::Reload::first)
        return job;
    // The reload is part of the job, so it happens on the worker just before the work, with
    // nothing else run in between. If it throws, the job is skipped and the error becomes the
    // reply.
    return [this, job = std::move(job)] {
        access_.reload();
        return job();
    };
}

}  // namespace bnhost
