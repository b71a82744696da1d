#pragma once
// The desktop channel's "grantAccess": an existing grant of the kind when the
// app asks to reuse one, else the folder panel and a new grant of the folder
// chosen. The settings file is read and written on the bridge's worker; busy
// is set meanwhile and while the panel is open.
#include <QPointer>
#include <memory>
#include <string>

#include "engine/MethodChannel.h"
#include "engine/Value.h"

namespace bnhost {

class FolderPicker;
class GatedWorker;
class GrantStore;

class HostGrantMethods {
public:
    // Without a picker the panel counts as closed. `access` and `worker` must
    // outlive this object; a panel answered after `worker` is gone is dropped.
    HostGrantMethods(GrantStore& access, std::shared_ptr<FolderPicker> picker, GatedWorker& worker);

    // Main thread.
    void grantAccess(const engine::Value& arguments, engine::MethodReply reply);

private:
    void openFolderPanel(const std::string& kind, engine::MethodReply reply);

    GrantStore& access_;
    std::shared_ptr<FolderPicker> picker_;
    QPointer<GatedWorker> worker_;
};

}  // namespace bnhost
