/*
 * Builds the cleanup start page from a header, the library overview and a panel with two tool
 * rows. The hub does no cleaning itself: it passes user choices on through the callbacks it was
 * given. The review callback is handed to the overview, while the two tool callbacks stay in the
 * hub and are looked up at each click.
 */
#include "app/features/desktop_home/presentation/DesktopCleanHub.h"

#include <QVBoxLayout>

#include "app/core/platform/Platform.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductPanel.h"
#include "app/features/desktop_home/presentation/DesktopLibraryOverview.h"

namespace bn {

namespace {

// All four arguments have the same type, so swapping them still compiles. The last one is the
// object name and is not shown to the user.
ListRow* toolRow(const QString& icon, const QString& title, const QString& subtitle, const QString& name)
{
    auto* row = new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron_right"), 18));
    row->setObjectName(name);
    return row;
}

}  // namespace

DesktopCleanHub::DesktopCleanHub(ProviderContainer& container, Actions actions, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions))
{
    setObjectName(QStringLiteral("desktop-clean-hub"));

    DesktopLibraryOverview::Actions library;
    // Taken from the member because the constructor's parameter has already been moved from. It is
    // a copy, so actions_ stays complete.
    library.onOpenReview = actions_.onOpenReview;
    overview_ = new DesktopLibraryOverview(container, std::move(library));

    buildCaches_ =
        toolRow(QStringLiteral("construction_outlined"), QStringLiteral("Build caches"),
                QStringLiteral("Generated data from Xcode, Gradle and Flutter"), QStringLiteral("hub-build-caches"));
    connect(buildCaches_, &ListRow::clicked, this, [this] {
        // A callback that was not set makes the click do nothing.
        if (actions_.onBuildCaches)
            actions_.onBuildCaches();
    });
    // Messages has no counterpart here, so the tools are Downloads and the Trash.
    otherTools_ = toolRow(QStringLiteral("folder_outlined"), QStringLiteral("Other cleanup tools"),
                          QStringLiteral("Downloads and ") + desktopBinName(), QStringLiteral("hub-other-tools"));
    connect(otherTools_, &ListRow::clicked, this, [this] {
        if (actions_.onOtherTools)
            actions_.onOtherTools(this);
    });
    auto* tools = new QWidget;
    auto* toolColumn = new QVBoxLayout(tools);
    toolColumn->setContentsMargins(0, 0, 0, 0);
    toolColumn->setSpacing(0);
    // The rows were created without a parent; adding them to this layout makes them children of
    // tools.
    toolColumn->addWidget(buildCaches_);
    toolColumn->addWidget(makeDivider(tools));
    toolColumn->addWidget(otherTools_);
    auto* panel = new ProductPanel(tools, QMargins(8, 8, 8, 8));
    panel->setObjectName(QStringLiteral("hub-tools"));

    auto* page = new PageContent(this);
    page->setMaxWidth(kMaxWidth);
    page->columnLayout()->setSpacing(20);
    page->addWidget(new ProductHeader(QStringLiteral("Cleanup"), QStringLiteral("Choose what to review.")));
    page->addWidget(overview_);
    page->addWidget(panel);
    // Takes the spare height below the panel, so the sections stay together at the top of a tall
    // window.
    page->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

}  // namespace bn
