#pragma once
// What the Build caches page needs from the desktop library of files and
// applications: load its stored scan after the folders, scan it after a
// folder scan, stop that scan, grant the library's own locations, and hear
// of grants the library read.
//
// desktopLibraryLinkProvider offers the app-wide library controller. A null
// link (tests override it so) means the page does without: no library load
// or scan follows, and the library's "Add folder" / "Add Applications
// folder" actions are not offered.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"

namespace bn {

class DesktopLibraryLink {
public:
    virtual ~DesktopLibraryLink() = default;

    // Reads the library's stored scan.
    virtual void loadStored() = 0;
    // Runs the library scan that follows a folder scan and completes once on
    // the main thread when it ends (it reports its own progress and
    // failures). The caller holds the desktop operation lock meanwhile: the
    // library must run this scan under the caller's lease, not take its own.
    virtual Future<void> scanAfterFolders() = 0;
    // Stops a running library scan.
    virtual void cancelScan() = 0;
    // Grants a library location ("files", "applications", "downloads"):
    // true once a grant came back.
    virtual Future<bool> grant(const std::string& kind, bool additional) = 0;
    // Calls `changed` on the main thread with the grants the library last
    // read, each time it has read them (a grant made from a review, say),
    // while the returned subscription is kept.
    virtual Subscription watchGrants(std::function<void(const std::vector<FolderGrant>&)> changed) = 0;
};

// The library controller's link; null when a test overrides it so.
extern const Provider<std::shared_ptr<DesktopLibraryLink>> desktopLibraryLinkProvider;

}  // namespace bn
