/*
 * Turns the app's method calls into work and replies. A desktop call enters handle, which either
 * answers at once or obtains a Job; background runs that Job on the worker and queues its outcome
 * back to the bridge's thread, where the reply is sent. busy_ is set before work is posted or the
 * folder panel opens and cleared before the answer goes out, so a second operation is refused
 * meanwhile. stop_ is how a cancel reaches an operation that is already running. System calls take
 * their own path and are not refused while busy.
 */
#include "host/src/bridge/DesktopBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <variant>

#include "host/src/system/DesktopSystemOpener.h"
#include "host/src/bridge/Failure.h"
#include "host/src/grants/FolderPicker.h"
#include "host/src/storage/MediaHandler.h"
#include "host/src/bridge/ScanProgressStream.h"
#include "host/src/bridge/SerialWorker.h"
#include "host/src/system/SystemOpener.h"
#include "base/MainThread.h"
#include "base/UserFolders.h"

namespace bnhost {
namespace {

// Lets the lookups in handle run without checking for a map first: arguments of another type read
// as an empty map. The result refers either to the caller's value or to the static one, so work
// that outlives the call must copy what it needs.
const engine::Value& argumentsMap(const engine::Value& arguments)
{
    static const engine::Value empty{engine::Map{}};
    return arguments.isMap() ? arguments : empty;
}

// A missing key and a value that is not a string both give nullopt; each caller decides whether
// that means a default or a refusal.
std::optional<std::string> textArgument(const engine::Value& arguments, const char* key)
{
    const engine::Value* value = arguments.find(key);
    if (value && value->isString())
        return *value->asString();
    return std::nullopt;
}

engine::Value mapArgument(const engine::Value& arguments, const char* key)
{
    const engine::Value* value = arguments.find(key);
    return value && value->isMap() ? *value : engine::Value();
}

// A field that is missing or of the wrong type keeps the default of LibraryRemoval instead of
// failing the call: "days" sent as the text "30" is ignored, while the integer 30 is taken.
LibraryRemoval removalArguments(const engine::Value& arguments)
{
    LibraryRemoval removal;
    removal.entry = mapArgument(arguments, "entry");
    if (const engine::Value* days = arguments.find("days"); days && days->isInt())
        removal.days = days->asInt();
    if (const engine::Value* unknown = arguments.find("unknown"); unknown && unknown->isBool())
        removal.unknown = unknown->asBool();
    if (const engine::Value* keeper = arguments.find("keeper"); keeper && keeper->isMap())
        removal.keeper = *keeper;
    return removal;
}

}  // namespace

// The initialisers after options_ read the member, not the parameter, which has been moved from by
// then. This relies on options_ being declared first in the class, because members are initialised
// in declaration order.
DesktopBridge::DesktopBridge(std::shared_ptr<engine::BinaryMessenger> messenger, HostOptions options,
                             QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      messenger_(std::move(messenger)),
      progress_(std::make_shared<ScanProgressStream>()),
      access_(options_.home, options_.settingsPath),
      opener_(options_.opener ? options_.opener : std::make_shared<DesktopSystemOpener>()),
      picker_(options_.picker),
      worker_(std::make_unique<SerialWorker>()),
      desktop_(messenger_, kDesktopChannel),
      media_(messenger_, kMediaChannel),
      system_(messenger_, kSystemChannel),
      progressChannel_(messenger_, kProgressChannel)
{
    // Filled in before the services are built, since the handlers receive a reference to options_
    // and openSystemTool passes findProgram on without a check.
    if (!options_.findProgram)
        options_.findProgram = defaultProgramFinder();
    // Both handlers exist from the start, so the main thread and the worker
    // never race to create them.
    const BridgeServices services{access_, stop_, *opener_, options_};
    library_ = options_.makeLibrary ? options_.makeLibrary(services) : makeLibraryMethods(services);
    folders_ = options_.makeFolders ? options_.makeFolders(services) : makeFolderMethods(services);
    // A factory from the options may return null. The base class then stands in, so library_ can
    // be dereferenced without a check and the calls it lacks are answered as not implemented.
    if (!library_)
        library_ = std::make_unique<LibraryMethods>();
    if (!folders_)
        folders_ = std::make_unique<FolderMethods>();

    progressChannel_.setStreamHandler(progress_);

    // The handlers hold a guarded pointer, which becomes null when the bridge is destroyed, so a
    // call arriving after that does not touch a dead object.
    QPointer<DesktopBridge> self(this);
    system_.setMethodCallHandler([self](const engine::MethodCall& call, engine::MethodReply reply) {
        if (!self) {
            reply.success(false);
            return;
        }
        self->openSystemTool(call, std::move(reply));
    });
    desktop_.setMethodCallHandler([self](const engine::MethodCall& call, engine::MethodReply reply) {
        if (self)
            self->handle(call, std::move(reply));
    });
    // The home folder is chosen once, here: the store's when the options name one, otherwise the
    // user's.
    media_.setMethodCallHandler(mediaHandler(options_.home ? access_.home() : bn::fs::homeFolder()));
}

DesktopBridge::~DesktopBridge()
{
    // A running library operation stops at its next check; then the worker
    // is joined before anything it uses goes away.
    stop_.set(true);
    // Resetting here, not in the members' own destruction, joins the worker while the channels and
    // every other member still exist.
    worker_.reset();
}

// The order of the tests matters. Calls above the busy check are answered even during an
// operation; those below it can rely on no other operation being in progress.
void DesktopBridge::handle(const engine::MethodCall& call, engine::MethodReply reply)
{
    const engine::Value& args = argumentsMap(call.arguments);
    const std::string& method = call.method;

    if (method == "libraryProgressAvailable") {
        reply.success(true);
        return;
    }
    // Must stay above the busy check: the operation to be cancelled is the very one holding busy_.
    if (method == "libraryCancel") {
        stop_.set(true);
        reply.success();
        return;
    }
    // Also refuses calls while the folder panel is open, because grantAccess holds busy_ until the
    // panel answers.
    if (busy_) {
        reply.error(kBusyCode, kBusyMessage);
        return;
    }

    if (method == "libraryLoad") {
        std::optional<engine::Value> current;
        if (const engine::Value* value = args.find("current"))
            current = *value;
        runOrNotImplemented(std::move(reply), library_->load(std::move(current)), true);
    } else if (method == "libraryScan") {
        // Clears a cancel left from an earlier operation. It happens before the job is posted, so
        // a cancel that arrives while the scan is queued or running still counts.
        stop_.set(false);
        const std::string session = textArgument(args, "session").value_or("");
        // The sender shares ownership of the stream, so it does not depend on the bridge's own
        // pointer.
        const std::shared_ptr<ScanProgressStream> stream = progress_;
        ProgressSend send = [stream](const engine::Value& progress) { stream->send(progress); };
        runOrNotImplemented(std::move(reply), library_->scan(session, std::move(send)), true);
    } else if (method == "libraryHash") {
        const engine::Value* entry = args.find("entry");
        runOrNotImplemented(std::move(reply),
                            library_->hash(entry && entry->isMap() ? *entry : engine::Value(engine::Map{})));
    } else if (method == "libraryBegin") {
        // Clears the stop flag for operations that do not clear it themselves, as libraryScan
        // does. Being below the busy check, it cannot undo a cancel meant for a running operation.
        stop_.set(false);
        reply.success();
    } else if (method == "librarySave") {
        runOrNotImplemented(std::move(reply), library_->save(call.arguments));
    } else if (method == "libraryTrash") {
        runOrNotImplemented(std::move(reply), library_->trash(removalArguments(args)));
    } else if (method == "libraryDeletePermanently") {
        runOrNotImplemented(std::move(reply), library_->deletePermanently(removalArguments(args)));
    } else if (method == "libraryRestore") {
        runOrNotImplemented(std::move(reply), library_->restore(textArgument(args, "token").value_or("")));
    } else if (method == "libraryReveal") {
        const engine::Value* entry = args.find("entry");
        if (!entry || !entry->isMap()) {
            reply.success(false);
            return;
        }
        const std::optional<bool> revealed = library_->reveal(*entry);
        if (revealed)
            reply.success(*revealed);
        else
            reply.notImplemented();
    } else if (method == "load") {
        load(std::move(reply));
    } else if (method == "grantAccess") {
        grantAccess(args, std::move(reply));
    } else if (method == "forgetAccess") {
        const auto id = textArgument(args, "id");
        if (!id) {
            reply.notImplemented();
            return;
        }
        // The id is copied into the job because the arguments belong to the call, which returns
        // before the worker runs.
        background(std::move(reply), [this, id = *id] {
            access_.forget(id);
            return engine::Value();
        });
    } else if (method == "saveScan") {
        runOrNotImplemented(std::move(reply), folders_->saveScan(call.arguments));
    } else if (method == "trash") {
        runOrNotImplemented(std::move(reply), folders_->trash(call.arguments));
    } else if (method == "deletePermanently") {
        runOrNotImplemented(std::move(reply), folders_->deletePermanently(call.arguments));
    } else if (method == "restore") {
        // A missing token is refused here, whereas libraryRestore passes an empty one on to its
        // handler.
        const auto token = textArgument(args, "token");
        if (!token) {
            reply.notImplemented();
            return;
        }
        runOrNotImplemented(std::move(reply), folders_->restore(*token));
    } else {
        reply.notImplemented();
    }
}

// Both an absent job and an empty function count as not implemented, and busy_ stays untouched in
// that case. With reloadFirst, the store is reloaded on the worker inside the same job, so a
// reload that throws becomes the call's error reply and the handler's job does not run.
void DesktopBridge::runOrNotImplemented(engine::MethodReply reply, std::optional<Job> job, bool reloadFirst)
{
    if (!job || !*job) {
        reply.notImplemented();
        return;
    }
    if (!reloadFirst) {
        background(std::move(reply), std::move(*job));
        return;
    }
    background(std::move(reply), [this, job = std::move(*job)] {
        access_.reload();
        return job();
    });
}

// Call on the main thread with the busy check already passed. The worker's lambda uses this
// without a guard, which holds because the destructor joins the worker before the members go.
void DesktopBridge::background(engine::MethodReply reply, Job action)
{
    busy_ = true;
    worker_->post([this, reply = std::move(reply), action = std::move(action)]() mutable {
        std::variant<engine::Value, engine::MethodError> outcome;
        try {
            outcome = action();
        } catch (...) {
            // Catches everything, so no exception leaves the worker's task; failure turns it into
            // the code and message sent back.
            outcome = failure(std::current_exception());
        }
        // Queued to the bridge: dropped (and the reply with it) if the bridge
        // is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, reply = std::move(reply), outcome = std::move(outcome)]() mutable {
                // Cleared before replying, so a follow-up call triggered by the reply is not
                // refused as busy.
                busy_ = false;
                if (const auto* value = std::get_if<engine::Value>(&outcome))
                    reply.success(*value);
                else {
                    const auto& error = std::get<engine::MethodError>(outcome);
                    reply.error(error.code, error.message);
                }
            },
            Qt::QueuedConnection);
    });
}

// Answers a map with "locations", plus "scan" only when a stored scan exists. The reload comes
// first so that both are read from the current store.
void DesktopBridge::load(engine::MethodReply reply)
{
    background(std::move(reply), [this] {
        access_.reload();
        engine::Map result{{"locations", access_.locations()}};
        std::optional<engine::Value> scan;
        try {
            scan = folders_->storedScan();
        } catch (...) {
            // "load" never fails: a problem with the stored scan leaves it out.
        }
        if (scan)
            result.emplace_back("scan", std::move(*scan));
        return engine::Value(std::move(result));
    });
}

// Uses the store directly on the calling thread, which the busy check in handle allows: no worker
// job is using it then. A usable existing grant is answered without opening the panel, but only
// when "reuse" is true.
void DesktopBridge::grantAccess(const engine::Value& arguments, engine::MethodReply reply)
{
    const std::string kind = textArgument(arguments, "kind").value_or("projects");
    if (!DesktopAccessStore::isKind(kind)) {
        reply.notImplemented();
        return;
    }
    access_.reload();
    const engine::Value* reuse = arguments.find("reuse");
    if (reuse && reuse->asBool() == std::optional<bool>(true)) {
        if (auto existing = access_.existingGrant(kind)) {
            reply.success(*existing);
            return;
        }
    }
    // Without a picker the reply is an empty success, the same answer as when the user closes the
    // panel without choosing.
    if (!picker_) {
        reply.success();
        return;
    }
    // Held for as long as the panel is open, since open can return before the user has chosen; the
    // callback releases it on every path where the bridge still exists.
    busy_ = true;
    QPointer<DesktopBridge> self(this);
    picker_->open(folderPanelFor(kind, access_.home()),
                  [self, kind, reply](std::optional<std::string> folder) mutable {
                      if (!self)
                          return;
                      self->busy_ = false;
                      if (!folder) {
                          reply.success();
                          return;
                      }
                      try {
                          reply.success(self->access_.grant(*folder, kind));
                      } catch (const DesktopFailure& e) {
                          // Only a wrong location gets a message specific to the kind; every other
                          // failure to save the grant is reported as "denied".
                          if (e.error() == DesktopError::wrongLocation)
                              reply.error("wrongLocation", wrongLocationMessage(kind));
                          else
                              reply.error("denied", "Access could not be saved. Please try again.");
                      } catch (...) {
                          reply.error("denied", "Access could not be saved. Please try again.");
                      }
                  });
}

void DesktopBridge::openSystemTool(const engine::MethodCall& call, engine::MethodReply reply)
{
    const auto tool = call.method == "open" && call.arguments.isMap() ? textArgument(call.arguments, "tool")
                                                                       : std::nullopt;
    if (!tool) {
        reply.success(false);
        return;
    }
    // Reloads only when idle, because a running job may be using the store on the worker. During
    // an operation the target is worked out from the store as it stands.
    if (!busy_ && (*tool == "trash" || *tool == "downloads"))
        access_.reload();
    const auto target = systemTargetFor(*tool, access_.home(), options_.findProgram);
    if (!target) {
        if (*tool == "storage")
            qWarning("BrightNook could not open storage: none of baobab, filelight, gnome-disks is installed");
        reply.success(false);
        return;
    }
    // The result is passed through postToMain so that the reply is sent from the main thread,
    // whichever thread the opener calls back on.
    opener_->open(*target, [reply](bool opened) mutable {
        bn::postToMain([reply, opened]() mutable { reply.success(opened); });
    });
}

}  // namespace bnhost
