#pragma once
// Opening system tools for the system-cleanup screen and revealing items in
// the file manager. The real window uses FreedesktopOpener; tests and
// hostctl use RecordingSystemOpener, which records instead of opening.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bnhost {

struct SystemTarget {
    enum class Kind { folder, application };
    std::string tool;  // "trash", "downloads", "storage"
    Kind kind = Kind::folder;
    std::string location;  // folder: a URI ("trash:///", "file:///…"); application: program path
};

// Finds an installed program by name; "" when none (default: PATH lookup).
using ProgramFinder = std::function<std::string(const std::string& name)>;
ProgramFinder defaultProgramFinder();

// The target of a tool of "open": "trash", "downloads" (home + "/Downloads")
// or "storage" (the first installed of baobab, filelight, gnome-disks).
// nullopt for "messages" (no counterpart), unknown tools and a storage tool
// that is not installed.
std::optional<SystemTarget> systemTargetFor(const std::string& tool, const std::string& home,
                                            const ProgramFinder& findProgram);

class SystemOpener {
public:
    using Done = std::function<void(bool opened)>;
    virtual ~SystemOpener() = default;
    // Opens the target; `done` is called exactly once, on any thread.
    virtual void open(const SystemTarget& target, Done done) = 0;
    // Asks the file manager to show the item selected; true when asked.
    virtual bool reveal(const std::string& path) = 0;
};

// Records every request and answers `answer`; `onOpen` (optional) sees each.
class RecordingSystemOpener : public SystemOpener {
public:
    struct Request {
        std::string what;     // "open" or "reveal"
        SystemTarget target;  // for "open"
        std::string path;     // for "reveal"
    };
    void open(const SystemTarget& target, Done done) override;
    bool reveal(const std::string& path) override;

    bool answer = true;
    std::vector<Request> requests;
    std::function<void(const Request&)> onRequest;
};

}  // namespace bnhost
