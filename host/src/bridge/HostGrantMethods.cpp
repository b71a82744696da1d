/*
 * Answers a request for folder access in steps that pass between the main thread and the worker.
 * The first worker job rereads the settings and may find a grant to reuse; its follow-up replies
 * with that grant or opens the folder panel. A chosen folder goes back to the worker to be
 * granted. Results cross between the threads in shared holders that a job fills before its
 * follow-up reads them.
 */
#include "host/src/bridge/HostGrantMethods.h"

#include "host/src/bridge/GatedWorker.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/grants/FolderPicker.h"
#include "host/src/grants/GrantStore.h"
#include "protocol/DesktopMethods.h"
#include "protocol/ErrorCodes.h"

namespace bnhost {
namespace {

namespace key = protocol::desktop_key;

constexpr const char* kDeniedMessage = "Access could not be saved. Please try again.";

// Worker: the grant of `folder` as the app is answered.
engine::MethodResult grant(GrantStore& access, const std::string& folder, const std::string& kind)
{
    // Nothing thrown leaves this function: a store failure or any other exception becomes an error
    // result, so the caller has an answer to send.
    try {
        return engine::MethodResult::success(access.grant(folder, kind).toValue());
    } catch (const HostFailure& e) {
        // A folder that does not suit the kind keeps its own code and message. Other store
        // failures count as denied, with the store's notice as the text if it has one.
        if (e.error() == HostError::wrongLocation)
            return engine::MethodResult::error(protocol::error_code::wrongLocation, wrongLocationMessage(kind));
        return engine::MethodResult::error(protocol::error_code::denied,
                                           access.settingsNotice().value_or(kDeniedMessage));
    } catch (...) {
        return engine::MethodResult::error(protocol::error_code::denied, kDeniedMessage);
    }
}

}  // namespace

HostGrantMethods::HostGrantMethods(GrantStore& access, std::shared_ptr<FolderPicker> picker, GatedWorker& worker)
    : access_(access),
      picker_(std::move(picker)),
      worker_(&worker)
{}

void HostGrantMethods::grantAccess(const engine::Value& arguments, engine::MethodReply reply)
{
    const engine::Value* kindValue = arguments.find(key::kind);
    const std::string kind =
        kindValue && kindValue->isString() ? *kindValue->asString() : std::string(protocol::location_kind::projects);
    // A missing or non-text kind has already become projects, so only text that is no known kind
    // ends here, before any work is queued.
    if (!GrantStore::isKind(kind)) {
        reply.notImplemented();
        return;
    }
    const engine::Value* reuseValue = arguments.find(key::reuse);
    // Only a boolean true turns reuse on; an absent argument or a false leaves it off.
    const bool reuse = reuseValue && reuseValue->asBool() == std::optional<bool>(true);
    // The settings file is read (and may be rewritten) on the worker, which
    // may wait for another running copy's lock.
    auto existing = std::make_shared<std::optional<protocol::Location>>();
    worker_->run(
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

void HostGrantMethods::openFolderPanel(const std::string& kind, engine::MethodReply reply)
{
    // Set by hand, because no worker job is running while the user looks at the panel.
    worker_->setBusy(true);
    // The panel's callback does not capture `this`; it checks the worker pointer before it touches
    // anything else.
    QPointer<GatedWorker> worker = worker_;
    GrantStore* access = &access_;
    picker_->open(
        folderPanelFor(kind, access_.home()), [worker, access, kind, reply](std::optional<std::string> folder) mutable {
            if (!worker)
                return;
            // A closed panel starts no job, so this branch has to clear busy itself.
            if (!folder) {
                worker->setBusy(false);
                reply.success();
                return;
            }
            auto answer = std::make_shared<engine::MethodResult>(engine::MethodResult::success(engine::Value()));
            worker->run([access, folder = *folder, kind, answer] { *answer = grant(*access, folder, kind); },
                        [answer, reply]() mutable {
                            if (answer->isError())
                                reply.error(answer->error().code, answer->error().message);
                            else
                                reply.success(answer->value());
                        });
        });
}

}  // namespace bnhost
