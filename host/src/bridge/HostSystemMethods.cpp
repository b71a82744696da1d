/*
 * Opens system tools and shows library items by moving between two threads: store reloads and
 * entry checks run on the worker, while the opener is called on the main thread. In both cases the
 * reply is kept until the opener answers, and is then posted to the main thread.
 */
#include "host/src/bridge/HostSystemMethods.h"

#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/Paths.h"
#include "host/src/bridge/GatedWorker.h"
#include "host/src/grants/GrantStore.h"
#include "protocol/ErrorCodes.h"
#include "protocol/SystemMethods.h"

namespace bnhost {

HostSystemMethods::HostSystemMethods(GrantStore& access, SystemOpener& opener, ProgramFinder findProgram,
                                     GatedWorker& worker)
    : access_(access),
      opener_(opener),
      findProgram_(std::move(findProgram)),
      worker_(&worker)
{}

void HostSystemMethods::open(const engine::Value& arguments, engine::MethodReply reply)
{
    const engine::Value* tool = arguments.isMap() ? arguments.find(protocol::system_key::tool) : nullptr;
    // A malformed request gets false, not an error, just like a tool that has no target.
    if (!tool || !tool->isString()) {
        reply.success(false);
        return;
    }
    const std::string name = *tool->asString();
    // When the worker is busy the reload is skipped, so the tool opens at once with the home
    // folder the store already has, instead of waiting behind a long job. Other tools go straight
    // to openTarget() too.
    if (!worker_->busy() && (name == protocol::system_tool::trash || name == protocol::system_tool::downloads)) {
        // Reloaded on the worker, where every use of the store runs; the
        // desktop methods are not held up for it.
        worker_->run([this] { access_.reload(); },
                     [this, name, reply]() mutable { openTarget(name, std::move(reply)); },
                     /*gate=*/false);
        return;
    }
    openTarget(name, std::move(reply));
}

void HostSystemMethods::openTarget(const std::string& tool, engine::MethodReply reply)
{
    const auto target = systemTargetFor(tool, access_.home(), findProgram_);
    if (!target) {
        // Only a missing storage tool is logged, since the user can cure that by installing one;
        // other names without a target just answer false.
        if (tool == protocol::system_tool::storage)
            qCWarning(bn::lcHost,
                      "BrightNook could not open storage: none of baobab, filelight, gnome-disks is installed");
        reply.success(false);
        return;
    }
    opener_.open(*target, [reply](bool opened) mutable {
        bn::postToMain([reply, opened]() mutable { reply.success(opened); });
    });
}

void HostSystemMethods::reveal(std::function<engine::Value()> check, engine::MethodReply reply)
{
    // The entry is checked on the worker; the file manager is asked on the
    // main thread, and the reply waits for its answer.
    auto path = std::make_shared<std::optional<std::string>>();
    worker_->run(
        [check = std::move(check), path] {
            // A null from the check leaves the path empty, which the follow-up takes as an entry
            // that may not be shown.
            if (const engine::Value found = check(); found.isString())
                *path = *found.asString();
        },
        [this, path, reply]() mutable {
            if (!*path) {
                reply.success(false);
                return;
            }
            // Worked out before the opener is asked, because the failure message, built later in
            // another callback, names this folder.
            const std::string folder = bn::splitParent(**path).first;
            opener_.reveal(**path, [reply, folder](bool shown) mutable {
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

}  // namespace bnhost
