/*
 * Turns the buttons of the "Saved folders" sheet into calls on the build-cache controller. Each
 * lambda holds its own shared pointer, so the controller stays alive until the last copy of the
 * actions is gone, even if the page closes first.
 */
#include "app/features/build_caches/presentation/SavedFoldersActions.h"

#include "app/features/build_caches/application/BuildCacheController.h"

namespace bn {

namespace {

// Grants of the desktop library rather than of build caches.
bool libraryKind(const FolderGrant& location)
{
    return location.kind == "files" || location.kind == "applications" || location.kind == "downloads";
}

}  // namespace

SavedFoldersActions savedFoldersActions(std::shared_ptr<BuildCacheController> controller)
{
    SavedFoldersActions actions;
    actions.forget = [controller](const std::string& id) { controller->forget(id); };
    // A "developer" grant leads to grant(true), the same call as choosing the home folder; other
    // kinds outside the library lead to grant(false).
    actions.reconnect = [controller](const FolderGrant& location) {
        if (libraryKind(location))
            controller->grantLibrary(location.kind, false);
        else
            controller->grant(location.kind == "developer");
    };
    // Library grants are reconnected through the desktop library only.
    actions.canReconnect = [controller](const FolderGrant& location) {
        return !libraryKind(location) || controller->hasLibrary();
    };
    actions.chooseHomeFolder = [controller] { controller->grant(true); };
    actions.addProjectFolder = [controller] { controller->grant(false); };
    // Without a library these two stay unset, and the sheet then makes no buttons for them.
    if (controller->hasLibrary()) {
        actions.addFolder = [controller] { controller->grantLibrary("files", true); };
        actions.addApplicationsFolder = [controller] { controller->grantLibrary("applications", true); };
    }
    return actions;
}

}  // namespace bn
