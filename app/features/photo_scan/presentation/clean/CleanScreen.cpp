/*
 * Lays out the cleaning page and ties its scan button to the scan state. A click goes through
 * showScanExplanation to the controller; the resulting states come back through the watch here,
 * and separately to the status panel and the category rows. The routes are passed to the grid and
 * the tools, and are used here for the system cleanup row.
 */
#include "app/features/photo_scan/presentation/clean/CleanScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/Card.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/ScanStatusPanel.h"
#include "app/features/photo_scan/presentation/clean/CategoryGrid.h"
#include "app/features/photo_scan/presentation/clean/LibraryTools.h"

namespace bn {

CleanScreen::CleanScreen(ProviderContainer& container, ReviewRoutes routes, QWidget* parent)
    : QWidget(parent),
      routes_(std::move(routes))
{
    setObjectName(QStringLiteral("clean-screen"));
    page_ = new PageContent(this);
    QWidget* body = page_->column();
    auto* heading = new QLabel(QStringLiteral("Review & clean"), body);
    applyTextStyle(heading, TextStyle::HeadlineMedium);
    // Uses the member `routes_`, since the parameter `routes` was moved from in the initializer
    // list.
    grid_ = new CategoryGrid(container, routes_, body);
    scan_ = makeFilledButton(QStringLiteral("Scan for clutter"), body);
    panel_ = new ScanStatusPanel(true, body);
    tools_ = new LibraryTools(container, routes_, body);
    auto* moreCard = new Card(0, 0, body);
    more_ = new ListRow(QStringLiteral("cleaning_services_outlined"), QStringLiteral("More cleanup"),
                        QStringLiteral("Downloads & storage"), new AppIcon(QStringLiteral("chevron_right")), moreCard);
    moreCard->addWidget(more_);
    page_->columnLayout()->setSpacing(16);
    page_->addWidget(heading);
    page_->addWidget(grid_);
    page_->addWidget(scan_);
    page_->addWidget(panel_);
    page_->addWidget(tools_);
    page_->addWidget(moreCard);
    page_->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    connect(scan_, &QPushButton::clicked, this, [this] { showScanExplanation(this); });
    connect(more_, &ListRow::clicked, this, [this] { follow(routes_.openSystemCleanup, this); });
    container.watch(scanControllerProvider, this, [this](const auto& state) {
        // The label follows the result, not the status: if a refresh is cancelled and the earlier
        // result is kept, it still reads "Refresh scan".
        scan_->setText(state->result ? QStringLiteral("Refresh scan") : QStringLiteral("Scan for clutter"));
        // showScanExplanation returns at once while the controller is busy, so an enabled button
        // would do nothing then.
        scan_->setEnabled(!state->isBusy());
    });
}

PageFactory cleanScreenPageFactory(ProviderContainer& container, ReviewRoutes routes)
{
    // The container is captured by reference and must outlive the factory and its pages; the
    // routes are copied, so each screen gets its own.
    return [&container, routes](const NavigationActions&, QWidget* parent) -> QWidget* {
        auto* screen = new CleanScreen(container, routes);
        return new PageStack(screen, parent);
    };
}

}  // namespace bn
