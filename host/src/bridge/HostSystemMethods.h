#pragma once
// The methods that hand the user over to the system: the system channel's
// "open" (the Trash, Downloads, the storage tool) and the file manager that
// shows an item of "libraryReveal". Main thread; the opener answers later and
// the reply waits for it.
#include <QPointer>
#include <functional>
#include <string>

#include "engine/MethodChannel.h"
#include "engine/Value.h"
#include "host/src/system/SystemOpener.h"

namespace bnhost {

class GatedWorker;
class GrantStore;

class HostSystemMethods {
public:
    // All must outlive this object; an answer that comes after `worker` is
    // gone is dropped.
    HostSystemMethods(GrantStore& access, SystemOpener& opener, ProgramFinder findProgram, GatedWorker& worker);

    // The system channel's "open": answers whether the tool opened.
    void open(const engine::Value& arguments, engine::MethodReply reply);
    // Runs `check` (the library's: the path of the entry to show, or null) on
    // the worker, then asks the file manager to show that path. Answers true,
    // false for an entry not shown, or "unavailable" naming the folder to open.
    void reveal(std::function<engine::Value()> check, engine::MethodReply reply);

private:
    void openTarget(const std::string& tool, engine::MethodReply reply);

    GrantStore& access_;
    SystemOpener& opener_;
    ProgramFinder findProgram_;
    QPointer<GatedWorker> worker_;
};

}  // namespace bnhost
