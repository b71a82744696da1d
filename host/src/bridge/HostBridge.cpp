#include "host/src/bridge/HostBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <variant>

#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/Paths.h"
#include "base/UserFolders.h"
#include "engine/MethodCall.h"
#include "engine/StandardCodec.h"
#include "host/src/bridge/Failure.h"
#include "host/src/bridge/RecoveryNotice.h"
#include "host/src/bridge/ScanProgressStream.h"
#include "host/src/bridge/SerialWorker.h"
#include "host/src/bridge/StartupRecovery.h"
#include "host/src/grants/FolderPicker.h"
#include "host/src/storage/StorageAndStateMethods.h"
#include "host/src/system/FreedesktopOpener.h"
#include "host/src/system/SystemOpener.h"
#include "protocol/DesktopMethods.h"
#include "protocol/ErrorCodes.h"
#include "protocol/FolderItem.h"
#include "protocol/LibraryRemoval.h"
#include "protocol/LoadReply.h"
#include "protocol/MediaMethods.h"
#include "protocol/SystemMethods.h"

namespace bnhost {
namespace {

namespace method = protocol::desktop_method;
namespace key = protocol::desktop_key;

std::optional<std::string> textArgument(const engine::Value& arguments, const char* name)
{
    const engine::Value* value = arguments.find(name);
    if (value && value->isString())
        return *value->asString();
    return std::nullopt;
}

constexpr const char* kDeniedMessage = "Access could not be saved. Please try again.";

// A folder item the host cannot read is answered as one that changed.
Job refusedItem()
{
    return []() -> engine::Value { throw DesktopFailure(DesktopError::changed); };
}

}  // namespace

// One row of the method table.
struct HostBridge::Route {
    // probe: answered even while another operation runs; busy: refused then
    // with the "busy" error; free: a channel that never looks at the gate.
    enum class Gate { probe, busy, free };
    // no: the access store is used as it is; first: the worker reloads it
    // before the job; byHandler: the handler has the worker reload it
    // once it accepted the arguments.
    enum class Reload { no, first, byHandler };
    using Answers = void (HostBridge::*)(const engine::Value& arguments, engine::MethodReply reply);
    using Works = std::optional<Job> (HostBridge::*)(const engine::Value& arguments);
    using Encodes = std::optional<EncodedJob> (HostBridge::*)(const engine::Value& arguments);

    std::string_view channel;
    std::string_view method;
    Gate gate;
    Reload reload;
    std::variant<Answers, Works, Encodes> handler;
};

const HostBridge::Route* HostBridge::routeFor(std::string_view channel, const std::string& name)
{
    using B = HostBridge;
    using Gate = Route::Gate;
    using Reload = Route::Reload;
    constexpr std::string_view desktop = protocol::kDesktopChannel;
    constexpr std::string_view media = protocol::kMediaChannel;
    constexpr std::string_view system = protocol::kSystemChannel;
    static const Route routes[] = {
        // channel, method, gate, access store, handler
        {desktop, method::libraryProgressAvailable, Gate::probe, Reload::no, &B::answerProgressAvailable},
        {desktop, method::libraryCancel, Gate::probe, Reload::no, &B::cancelLibrary},
        {desktop, method::libraryLoad, Gate::busy, Reload::first, &B::loadLibrary},
        {desktop, method::libraryScan, Gate::busy, Reload::first, &B::scanLibrary},
        {desktop, method::libraryHash, Gate::busy, Reload::no, &B::hashInLibrary},
        {desktop, method::libraryCompare, Gate::busy, Reload::no, &B::compareInLibrary},
        {desktop, method::libraryBegin, Gate::busy, Reload::no, &B::beginLibrary},
        {desktop, method::librarySave, Gate::busy, Reload::no, &B::saveLibrary},
        {desktop, method::librarySaveWalk, Gate::busy, Reload::no, &B::saveLibraryWalk},
        {desktop, method::libraryTrash, Gate::busy, Reload::no, &B::trashInLibrary},
        {desktop, method::libraryDeletePermanently, Gate::busy, Reload::no, &B::deleteInLibrary},
        {desktop, method::libraryRestore, Gate::busy, Reload::no, &B::restoreInLibrary},
        {desktop, method::libraryReveal, Gate::busy, Reload::no, &B::revealInLibrary},
        {desktop, method::load, Gate::busy, Reload::first, &B::load},
        {desktop, method::grantAccess, Gate::busy, Reload::byHandler, &B::grantAccess},
        {desktop, method::forgetAccess, Gate::busy, Reload::no, &B::forgetAccess},
        {desktop, method::settingsNotice, Gate::busy, Reload::first, &B::settingsNotice},
        {desktop, method::saveScan, Gate::busy, Reload::no, &B::saveScan},
        {desktop, method::trash, Gate::busy, Reload::no, &B::trashFolder},
        {desktop, method::deletePermanently, Gate::busy, Reload::no, &B::deleteFolder},
        {desktop, method::restore, Gate::busy, Reload::no, &B::restoreFolder},
        {media, protocol::media_method::storage, Gate::free, Reload::no, &B::answerStorage},
        {media, protocol::media_method::localStatePath, Gate::free, Reload::no, &B::answerLocalStatePath},
        {system, protocol::system_method::open, Gate::free, Reload::no, &B::openSystemTool},
    };
    for (const Route& route : routes)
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
      picker_(options_.picker),
      worker_(std::make_unique<SerialWorker>()),
      desktop_(messenger_, protocol::kDesktopChannel),
      media_(messenger_, protocol::kMediaChannel),
      system_(messenger_, protocol::kSystemChannel),
      progressChannel_(messenger_, protocol::kScanProgressChannel)
{
    if (!options_.findProgram)
        options_.findProgram = defaultProgramFinder();
    // Both handlers exist from the start, so the main thread and the worker
    // never race to create them.
    const BridgeServices services{access_, stop_, *opener_, options_, *recoveryNotice_};
    library_ = options_.makeLibrary ? options_.makeLibrary(services) : makeLibraryMethods(services);
    folders_ = options_.makeFolders ? options_.makeFolders(services) : makeFolderMethods(services);
    if (!library_)
        library_ = std::make_unique<LibraryMethods>();
    if (!folders_)
        folders_ = std::make_unique<FolderMethods>();

    progressChannel_.setStreamHandler(progress_);

    mediaHome_ = options_.home ? access_.home() : bn::fs::homeFolder();
    QPointer<HostBridge> self(this);
    for (engine::MethodChannel* channel : {&media_, &system_}) {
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
    messenger_->setMessageHandler(desktop_.name(), [self](const engine::Bytes& message, engine::ReplyPtr reply) {
        if (self)
            self->receive(message, std::move(reply));
    });
    // Before the first request: what removals of an earlier run left.
    recovery_ = std::make_unique<StartupRecovery>(*worker_, *recoveryNotice_, bn::fs::dataHome(), options_.home,
                                                  options_.settingsPath);
}

HostBridge::~HostBridge()
{
    // A running library operation stops at its next check; then the worker
    // is joined before anything it uses goes away.
    stop_.set(true);
    recovery_.reset();
    worker_.reset();
}

void HostBridge::receive(const engine::Bytes& message, engine::ReplyPtr reply)
{
    if (message.size() >= kWorkerDecodedBytes) {
        // Only the method's name is read here; a library document, or the
        // entries of a comparison, are decoded, handled and dropped on the
        // worker.
        const std::optional<std::string> name = engine::methodNameOf(message);
        const Route* route = name ? routeFor(protocol::kDesktopChannel, *name) : nullptr;
        if (route
            && (route->method == method::librarySave || route->method == method::librarySaveWalk
                || route->method == method::libraryLoad || route->method == method::libraryCompare)) {
            engine::MethodReply answer(std::move(reply));
            observeErrors(protocol::kDesktopChannel, *name, answer);
            if (busy_) {
                answer.error(protocol::error_code::busy, kBusyMessage);
                return;
            }
            background(std::move(answer), [this, route, message]() -> Answer {
                auto decoded = engine::decodeMethodCall(message);
                const auto* call = std::get_if<engine::MethodCall>(&decoded);
                if (!call)
                    throw DesktopFailure(DesktopError::invalidCache);
                if (route->reload == Route::Reload::first)
                    access_.reload();
                const AnswerJob job = jobFor(*route, call->arguments);
                if (!job)
                    throw DesktopFailure(DesktopError::invalidCache);
                return job();
            });
            return;
        }
    }
    // Everything else as a method channel handles it.
    auto decoded = engine::decodeMethodCall(message);
    if (const auto* error = std::get_if<engine::DecodeError>(&decoded)) {
        reply->send(
            engine::encodeErrorEnvelope(engine::MethodError{"decode", "Malformed method call: " + error->message, {}}));
        return;
    }
    try {
        handle(protocol::kDesktopChannel, std::get<engine::MethodCall>(decoded), engine::MethodReply(reply));
    } catch (const std::exception& e) {
        qCWarning(bn::lcHost, "desktop method '%s' threw: %s", std::get<engine::MethodCall>(decoded).method.c_str(),
                  e.what());
        reply->send(engine::encodeErrorEnvelope(engine::MethodError{"exception", e.what(), {}}));
    }
}

void HostBridge::observeErrors(std::string_view channel, const std::string& method, engine::MethodReply& reply)
{
    reply.observeErrors([channel = std::string(channel), method](const std::string& code, const std::string& message) {
        qCWarning(bn::lcHost).noquote() << QString::fromStdString(channel) << QString::fromStdString(method)
                                        << "failed:" << QString::fromStdString(code) << QString::fromStdString(message);
    });
}

void HostBridge::handle(std::string_view channel, const engine::MethodCall& call, engine::MethodReply reply)
{
    observeErrors(channel, call.method, reply);
    const Route* route = routeFor(channel, call.method);
    // On the desktop channel an unknown method waits at the gate like the others.
    if (busy_ && channel == protocol::kDesktopChannel && !(route && route->gate == Route::Gate::probe)) {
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
    if (const auto* answers = std::get_if<Route::Answers>(&route->handler)) {
        (this->*(*answers))(call.arguments, std::move(reply));
        return;
    }
    // An empty job leaves the answer empty: not implemented.
    runOrNotImplemented(std::move(reply), jobFor(*route, call.arguments), route->reload == Route::Reload::first);
}

HostBridge::AnswerJob HostBridge::jobFor(const Route& route, const engine::Value& arguments)
{
    if (const auto* encodes = std::get_if<Route::Encodes>(&route.handler)) {
        if (std::optional<EncodedJob> encoded = (this->*(*encodes))(arguments); encoded && *encoded)
            return [encoded = std::move(*encoded)]() -> Answer { return Encoded{encoded()}; };
        return {};
    }
    if (std::optional<Job> works = (this->*std::get<Route::Works>(route.handler))(arguments); works && *works)
        return [works = std::move(*works)]() -> Answer { return works(); };
    return {};
}

void HostBridge::answerProgressAvailable(const engine::Value&, engine::MethodReply reply) { reply.success(true); }

void HostBridge::cancelLibrary(const engine::Value&, engine::MethodReply reply)
{
    stop_.set(true);
    reply.success();
}

void HostBridge::beginLibrary(const engine::Value&, engine::MethodReply reply)
{
    stop_.set(false);
    reply.success();
}

void HostBridge::revealInLibrary(const engine::Value& arguments, engine::MethodReply reply)
{
    const engine::Value* entry = arguments.find(key::entry);
    if (!entry || !entry->isMap()) {
        reply.success(false);
        return;
    }
    std::optional<Job> job = library_->reveal(*entry);
    if (!job || !*job) {
        reply.notImplemented();
        return;
    }
    // The entry is checked on the worker; the file manager is asked on the
    // main thread, and the reply waits for its answer.
    auto path = std::make_shared<std::optional<std::string>>();
    onWorker(
        [job = std::move(*job), path] {
            try {
                if (const engine::Value found = job(); found.isString())
                    *path = *found.asString();
            } catch (...) {
            }
        },
        [this, path, reply]() mutable {
            if (!*path) {
                reply.success(false);
                return;
            }
            const std::string folder = bn::splitParent(**path).first;
            opener_->reveal(**path, [reply, folder](bool shown) mutable {
                bn::postToMain([reply, folder, shown]() mutable {
                    if (shown)
                        reply.success(true);
                    else
                        reply.error(protocol::error_code::unavailable,
                                    "No file manager could show this item. Open its folder yourself: " + folder);
                });
            });
        });
}

std::optional<EncodedJob> HostBridge::loadLibrary(const engine::Value& arguments)
{
    std::optional<engine::Value> current;
    if (const engine::Value* value = arguments.find(key::current))
        current = *value;
    // The reply holds the whole library: encoded on the worker, not on the main thread.
    return library_->load(std::move(current));
}

std::optional<EncodedJob> HostBridge::scanLibrary(const engine::Value& arguments)
{
    stop_.set(false);
    const std::string session = textArgument(arguments, key::session).value_or("");
    const std::shared_ptr<ScanProgressStream> stream = progress_;
    ProgressSend send = [stream](const engine::Value& progress) { stream->send(progress); };
    return library_->scan(session, std::move(send));
}

std::optional<Job> HostBridge::hashInLibrary(const engine::Value& arguments)
{
    const engine::Value* entry = arguments.find(key::entry);
    return library_->hash(entry && entry->isMap() ? *entry : engine::Value(engine::Map{}));
}

std::optional<EncodedJob> HostBridge::compareInLibrary(const engine::Value& arguments)
{
    std::optional<Job> compare = library_->compare(protocol::LibraryCompareRequest::fromValue(arguments));
    if (!compare || !*compare)
        return std::nullopt;
    // An answer per file, thousands of them: encoded on the worker too.
    return EncodedJob([compare = std::move(*compare)] { return engine::encode(compare()); });
}

std::optional<Job> HostBridge::saveLibrary(const engine::Value& arguments) { return library_->save(arguments); }

std::optional<Job> HostBridge::saveLibraryWalk(const engine::Value& arguments)
{
    auto request = protocol::LibraryWalkSave::fromValue(arguments);
    if (!request)
        return Job([]() -> engine::Value { throw DesktopFailure(DesktopError::invalidCache); });
    return library_->saveWalk(std::move(request).value());
}

std::optional<Job> HostBridge::trashInLibrary(const engine::Value& arguments)
{
    return library_->trash(protocol::LibraryRemoval::fromValue(arguments));
}

std::optional<Job> HostBridge::deleteInLibrary(const engine::Value& arguments)
{
    return library_->deletePermanently(protocol::LibraryRemoval::fromValue(arguments));
}

std::optional<Job> HostBridge::restoreInLibrary(const engine::Value& arguments)
{
    return library_->restore(textArgument(arguments, key::token).value_or(""));
}

std::optional<Job> HostBridge::forgetAccess(const engine::Value& arguments)
{
    const auto id = textArgument(arguments, key::id);
    if (!id)
        return std::nullopt;
    return Job([this, id = *id] {
        access_.forget(id);
        return engine::Value();
    });
}

std::optional<Job> HostBridge::saveScan(const engine::Value& arguments) { return folders_->saveScan(arguments); }

std::optional<Job> HostBridge::trashFolder(const engine::Value& arguments)
{
    const auto item = protocol::FolderItem::fromValue(arguments);
    return item ? folders_->trash(*item) : refusedItem();
}

std::optional<Job> HostBridge::deleteFolder(const engine::Value& arguments)
{
    const auto item = protocol::FolderItem::fromValue(arguments);
    return item ? folders_->deletePermanently(*item) : refusedItem();
}

std::optional<Job> HostBridge::restoreFolder(const engine::Value& arguments)
{
    const auto token = textArgument(arguments, key::token);
    if (!token)
        return std::nullopt;
    return folders_->restore(*token);
}

void HostBridge::runOrNotImplemented(engine::MethodReply reply, AnswerJob job, bool reloadFirst)
{
    if (!job) {
        reply.notImplemented();
        return;
    }
    if (!reloadFirst) {
        background(std::move(reply), std::move(job));
        return;
    }
    background(std::move(reply), [this, job = std::move(job)] {
        access_.reload();
        return job();
    });
}

void HostBridge::background(engine::MethodReply reply, AnswerJob action)
{
    busy_ = true;
    worker_->post([this, reply = std::move(reply), action = std::move(action)]() mutable {
        std::variant<engine::Value, Encoded, engine::MethodError> outcome;
        try {
            std::visit([&outcome](auto&& answer) { outcome = std::move(answer); }, action());
            // The envelope of an encoded answer (a whole library) is made
            // here: on the main thread it would move every byte once more.
            if (auto* encoded = std::get_if<Encoded>(&outcome))
                encoded->bytes = engine::encodedSuccessEnvelope(std::move(encoded->bytes));
        } catch (...) {
            outcome = failure(std::current_exception());
        }
        // Queued to the bridge: dropped (and the reply with it) if the bridge
        // is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, reply = std::move(reply), outcome = std::move(outcome)]() mutable {
                busy_ = false;
                if (const auto* value = std::get_if<engine::Value>(&outcome))
                    reply.success(*value);
                else if (auto* encoded = std::get_if<Encoded>(&outcome))
                    reply.sendEnvelope(std::move(encoded->bytes));
                else {
                    const auto& error = std::get<engine::MethodError>(outcome);
                    reply.error(error.code, error.message);
                }
            },
            Qt::QueuedConnection);
    });
}

std::optional<Job> HostBridge::settingsNotice(const engine::Value&)
{
    return Job([this] {
        const std::optional<std::string> notice = access_.settingsNotice();
        return notice ? engine::Value(*notice) : engine::Value();
    });
}

std::optional<Job> HostBridge::load(const engine::Value&)
{
    return Job([this] {
        protocol::LoadReply result{access_.locations(), std::nullopt};
        try {
            result.scan = folders_->storedScan();
        } catch (...) {
            // "load" never fails: a problem with the stored scan leaves it out.
        }
        return result.toValue();
    });
}

void HostBridge::grantAccess(const engine::Value& arguments, engine::MethodReply reply)
{
    const std::string kind = textArgument(arguments, key::kind).value_or(protocol::location_kind::projects);
    if (!GrantStore::isKind(kind)) {
        reply.notImplemented();
        return;
    }
    const engine::Value* reuseValue = arguments.find(key::reuse);
    const bool reuse = reuseValue && reuseValue->asBool() == std::optional<bool>(true);
    // The settings file is read (and may be rewritten) on the worker, which
    // may wait for another running copy's lock; busy is set meanwhile and
    // while the panel is open.
    auto existing = std::make_shared<std::optional<protocol::Location>>();
    onWorker(
        [this, kind, reuse, existing] {
            try {
                access_.reload();
                if (reuse)
                    *existing = access_.existingGrant(kind);
            } catch (...) {
                // Not reused: the panel opens.
            }
        },
        [this, kind, existing, reply]() mutable {
            if (*existing) {
                reply.success((*existing)->toValue());
                return;
            }
            if (!picker_) {
                reply.success();
                return;
            }
            openFolderPanel(kind, std::move(reply));  // busy again while it is open
        });
}

void HostBridge::openFolderPanel(const std::string& kind, engine::MethodReply reply)
{
    busy_ = true;
    QPointer<HostBridge> self(this);
    picker_->open(folderPanelFor(kind, access_.home()), [self, kind, reply](std::optional<std::string> folder) mutable {
        if (!self)
            return;
        if (!folder) {
            self->busy_ = false;
            reply.success();
            return;
        }
        auto answer = std::make_shared<engine::MethodResult>(engine::MethodResult::success(engine::Value()));
        self->onWorker(
            [bridge = self.data(), folder = *folder, kind, answer] {
                try {
                    *answer = engine::MethodResult::success(bridge->access_.grant(folder, kind).toValue());
                } catch (const DesktopFailure& e) {
                    if (e.error() == DesktopError::wrongLocation)
                        *answer = engine::MethodResult::error(protocol::error_code::wrongLocation,
                                                              wrongLocationMessage(kind));
                    else
                        *answer = engine::MethodResult::error(
                            protocol::error_code::denied, bridge->access_.settingsNotice().value_or(kDeniedMessage));
                } catch (...) {
                    *answer = engine::MethodResult::error(protocol::error_code::denied, kDeniedMessage);
                }
            },
            [answer, reply]() mutable {
                if (answer->isError())
                    reply.error(answer->error().code, answer->error().message);
                else
                    reply.success(answer->value());
            });
    });
}

void HostBridge::onWorker(std::function<void()> work, std::function<void()> then, bool gate)
{
    if (gate)
        busy_ = true;
    worker_->post([this, work = std::move(work), then = std::move(then), gate]() mutable {
        try {
            work();
        } catch (...) {
            // The work records its own outcome; nothing may leave the worker.
        }
        // Queued to the bridge: dropped if the bridge is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, then = std::move(then), gate]() mutable {
                if (gate)
                    busy_ = false;
                then();
            },
            Qt::QueuedConnection);
    });
}

void HostBridge::answerStorage(const engine::Value&, engine::MethodReply reply)
{
    bnhost::answerStorage(mediaHome_, std::move(reply));
}

void HostBridge::answerLocalStatePath(const engine::Value&, engine::MethodReply reply)
{
    bnhost::answerLocalStatePath(std::move(reply));
}

void HostBridge::openSystemTool(const engine::Value& arguments, engine::MethodReply reply)
{
    const auto tool = arguments.isMap() ? textArgument(arguments, protocol::system_key::tool) : std::nullopt;
    if (!tool) {
        reply.success(false);
        return;
    }
    if (!busy_ && (*tool == protocol::system_tool::trash || *tool == protocol::system_tool::downloads)) {
        // Reloaded on the worker, where every use of the store runs; the
        // desktop methods are not held up for it.
        onWorker([this] { access_.reload(); },
                 [this, tool = *tool, reply]() mutable { openSystemTarget(tool, std::move(reply)); },
                 /*gate=*/false);
        return;
    }
    openSystemTarget(*tool, std::move(reply));
}

void HostBridge::openSystemTarget(const std::string& tool, engine::MethodReply reply)
{
    const auto target = systemTargetFor(tool, access_.home(), options_.findProgram);
    if (!target) {
        if (tool == protocol::system_tool::storage)
            qCWarning(bn::lcHost,
                      "BrightNook could not open storage: none of baobab, filelight, gnome-disks is installed");
        reply.success(false);
        return;
    }
    opener_->open(*target, [reply](bool opened) mutable {
        bn::postToMain([reply, opened]() mutable { reply.success(opened); });
    });
}

}  // namespace bnhost
