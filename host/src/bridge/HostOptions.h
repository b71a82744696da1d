#pragma once
// What the bridge takes from its creator. The product passes the defaults;
// tests and hostctl replace the seams.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bnhost {

class FolderPicker;
class SystemOpener;
class LibraryMethods;
class FolderMethods;
struct BridgeServices;

struct HostOptions {
    // The access store's home folder instead of the account's.
    std::optional<std::string> home;
    // The settings file instead of $XDG_CONFIG_HOME/BrightNook/settings.json.
    std::optional<std::string> settingsPath;
    // The host's clock runs this many days ahead (rules comparing with now).
    int clockOffsetDays = 0;
    // The host program's folder instead of the folder of /proc/self/exe.
    std::optional<std::string> programFolder;
    // Extra running application bundles.
    std::vector<std::string> runningApps;

    // The folder panel of "grantAccess" (the main window passes QtFolderPicker).
    // Without one, "grantAccess" answers as if the panel was closed.
    std::shared_ptr<FolderPicker> picker;
    // Opening system tools and revealing items; default FreedesktopOpener.
    std::shared_ptr<SystemOpener> opener;
    // Finds installed programs by name; default PATH lookup.
    std::function<std::string(const std::string&)> findProgram;

    // Factories of the library and folder method handlers; empty gives the
    // host's own (makeLibraryMethods / makeFolderMethods).
    std::function<std::unique_ptr<LibraryMethods>(const BridgeServices&)> makeLibrary;
    std::function<std::unique_ptr<FolderMethods>(const BridgeServices&)> makeFolders;

    // The host's notion of now (wall clock shifted by clockOffsetDays).
    std::chrono::system_clock::time_point now() const
    {
        return std::chrono::system_clock::now() + std::chrono::hours(24) * clockOffsetDays;
    }
};

}  // namespace bnhost
