#pragma once
// The desktop "Cleanup" destination: "Choose what to review." over the
// library categories, then the way into the build caches and the other
// cleanup tools.
//
//   DesktopCleanHub::Actions actions;
//   actions.onOpenReview = go.openLibraryReview;
//   actions.onBuildCaches = go.openBuildCaches;
//   actions.onOtherTools = [](QWidget* hub) { /* push the system cleanup page over it */ };
#include <QWidget>
#include <functional>

#include "app/core/state/ProviderContainer.h"

namespace bn {

class DesktopLibraryOverview;
class ListRow;

class DesktopCleanHub : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1120;

    struct Actions {
        std::function<void(const QString& review)> onOpenReview;  // a bn::library_review name
        std::function<void()> onBuildCaches;                      // show the "Build caches" destination
        std::function<void(QWidget* hub)> onOtherTools;           // open the other cleanup tools over the hub
    };

    // `container` must outlive the hub.
    DesktopCleanHub(ProviderContainer& container, Actions actions, QWidget* parent = nullptr);

    // For tests.
    DesktopLibraryOverview* libraryOverview() const { return overview_; }
    ListRow* buildCachesRow() const { return buildCaches_; }
    ListRow* otherToolsRow() const { return otherTools_; }

private:
    Actions actions_;
    DesktopLibraryOverview* overview_;
    ListRow* buildCaches_;
    ListRow* otherTools_;
};

}  // namespace bn
