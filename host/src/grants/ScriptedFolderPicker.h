#pragma once
// A folder picker driven by a script (tests, hostctl): each answer is a folder
// path, "cancel" (close without a choice) or "hold" (keep the panel open until
// the next answer). An answer given while no panel is open is kept for the
// next panel (a kept "hold" followed by a kept answer gives that answer); a
// panel that opens without a kept answer stays open.
#include <deque>
#include <functional>
#include <optional>

#include "host/src/grants/FolderPicker.h"

namespace bnhost {

class ScriptedFolderPicker : public FolderPicker {
public:
    void open(const FolderPanel& panel, Done done) override;
    void answer(const std::string& answer);

    // Called on every panel that opens, before any answer is applied.
    void setOnOpen(std::function<void(const FolderPanel&)> onOpen) { onOpen_ = std::move(onOpen); }
    bool isOpen() const { return static_cast<bool>(pending_); }
    int openCount() const { return openCount_; }
    const std::optional<FolderPanel>& lastPanel() const { return lastPanel_; }

private:
    void apply(const std::string& answer);

    std::deque<std::string> queued_;
    Done pending_;
    std::function<void(const FolderPanel&)> onOpen_;
    std::optional<FolderPanel> lastPanel_;
    int openCount_ = 0;
};

}  // namespace bnhost
