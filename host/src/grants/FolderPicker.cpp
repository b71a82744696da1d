/*
 * Supplies the wording and starting folder of the panel for a grant kind, and the sentence for a
 * choice that breaks that kind's rule. Both functions compare the kind as plain text and end in a
 * fallback branch, so an unlisted kind still gets a complete panel or sentence. Neither keeps
 * state; folders are looked up under the given home only for the two kinds that start elsewhere.
 */
#include "host/src/grants/FolderPicker.h"

#include <vector>

#include "base/FolderNames.h"
#include "base/UserFolders.h"

namespace bnhost {

FolderPanel folderPanelFor(const std::string& kind, const std::string& home)
{
    FolderPanel panel;
    panel.prompt = "Use this folder";
    // Set before the branches, so a lookup below that finds nothing leaves a valid starting
    // folder.
    panel.directory = home;
    if (kind == "developer") {
        panel.title = "Choose your home folder";
        panel.message =
            "Allow your home folder once to review personal files, local apps and known build caches. "
            "BrightNook remembers access. You confirm every removal.";
    } else if (kind == "applications") {
        panel.title = "Choose Applications";
        panel.message =
            "Allow your Applications folder to review app sizes and available last-opened history. "
            "No app data is removed automatically.";
        // The home's Applications folder where there is one.
        const std::vector<std::string> applications = bn::fs::foldersNamedIgnoringCase(home, "Applications");
        // On a case-sensitive file system "Applications" and "applications" can both match; the
        // panel starts in one folder, so the first in the list is taken.
        if (!applications.empty())
            panel.directory = applications.front();
    } else if (kind == "downloads") {
        panel.title = "Choose Downloads";
        panel.message = "Allow your Downloads folder once to review files and move confirmed selections to Trash.";
        if (const std::optional<std::string> downloads = bn::fs::UserFolders::read(home)[bn::fs::UserFolder::download])
            panel.directory = *downloads;
    } else if (kind == "files") {
        panel.title = "Add a file location";
        panel.message =
            "Choose a folder of personal files to review. System folders, libraries and source projects are "
            "excluded.";
    } else {
        panel.title = "Add a project location";
        panel.message = "Choose a project or projects folder. BrightNook remembers access for future scans.";
    }
    return panel;
}

std::string wrongLocationMessage(const std::string& kind)
{
    if (kind == "downloads")
        return "Select your Downloads folder.";
    if (kind == "applications")
        return "Select a folder of applications outside the system folders.";
    // Already the way to another location: only the folder was wrong.
    if (kind == "projects")
        return "Select a project or projects folder outside the system folders.";
    if (kind == "files")
        return "Select a folder of personal files outside the system folders.";
    // Reached by "developer" and by any kind not tested above.
    return "Select your home folder, or use Folders → Add project folder for another location.";
}

}  // namespace bnhost
