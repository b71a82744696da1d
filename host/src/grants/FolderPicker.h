#pragma once
// The folder panel that "grantAccess" shows. The real window uses
// QtFolderPicker; tests and hostctl use ScriptedFolderPicker.
#include <functional>
#include <optional>
#include <string>

namespace bnhost {

struct FolderPanel {
    std::string title;
    std::string message;
    std::string prompt;     // the confirm button: "Use this folder"
    std::string directory;  // starting folder
};

class FolderPicker {
public:
    using Done = std::function<void(std::optional<std::string> folder)>;
    virtual ~FolderPicker() = default;
    // Shows a panel for choosing one folder and returns at once. `done` is
    // called exactly once, later, on the main thread: with the chosen folder,
    // or nullopt when the panel closed without a choice.
    virtual void open(const FolderPanel& panel, Done done) = 0;
};

// The panel settings of each grant kind ("developer", "applications",
// "downloads", "files", "projects"); `home` is the store's home folder. The
// panel starts in the home folder, for "applications" in its Applications
// folder and for "downloads" in its Downloads folder (the XDG user folder)
// where there is one.
FolderPanel folderPanelFor(const std::string& kind, const std::string& home);
// The "wrongLocation" message of each kind.
std::string wrongLocationMessage(const std::string& kind);

}  // namespace bnhost
