#include "host/src/grants/ScriptedFolderPicker.h"

#include "base/MainThread.h"

namespace bnhost {

void ScriptedFolderPicker::open(const FolderPanel& panel, Done done)
{
    ++openCount_;
    lastPanel_ = panel;
    pending_ = std::move(done);
    if (onOpen_)
        onOpen_(panel);
    // A kept "hold" lasts until the next answer, which may be kept already
    // (the panel opens after the settings were read on the worker).
    while (!queued_.empty()) {
        const std::string next = queued_.front();
        queued_.pop_front();
        if (next != "hold") {
            apply(next);
            break;
        }
    }
}

void ScriptedFolderPicker::answer(const std::string& answer)
{
    if (pending_)
        apply(answer);
    else
        queued_.push_back(answer);
}

void ScriptedFolderPicker::apply(const std::string& answer)
{
    if (answer == "hold" || !pending_)
        return;
    std::optional<std::string> folder;
    if (answer != "cancel")
        folder = answer;
    Done done = std::move(pending_);
    pending_ = nullptr;
    // The panel closes later, as a real one would.
    bn::postToMain([done = std::move(done), folder] { done(folder); });
}

}  // namespace bnhost
