/*
 * Builds the phone's home page and keeps it in step with three providers: the storage snapshot,
 * the scan state and the local data. Each watcher stores the newest value in a member and then
 * redraws the parts that depend on it. The storage card needs all three, so every watcher ends in
 * renderStorage, which copes with values that have not arrived yet. Buttons lead to routes, sheets
 * or a new storage reading; the scan buttons open an explanation first.
 */
#include "app/features/dashboard/presentation/DashboardScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageHeaders.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/dashboard/application/StorageDetailsText.h"
#include "app/features/dashboard/presentation/CleanupImpactCard.h"
#include "app/features/dashboard/presentation/StorageCard.h"
#include "app/features/dashboard/presentation/StorageDetails.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/ScanStatusPanel.h"
#include "app/features/photo_scan/presentation/clean/CategoryGrid.h"
#include "app/features/photo_scan/presentation/clean/ReviewShortcuts.h"
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"

namespace bn {

namespace {

// A range of 0 to 0 makes QProgressBar show a busy animation instead of a percentage, since the
// reading reports no progress. With its text hidden, the bar carries an accessible name for screen
// readers.
QWidget* makeStorageLoading(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(8);
    auto* bar = new QProgressBar(box);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(4);
    bar->setAccessibleName(QStringLiteral("Reading storage information"));
    auto* text = new QLabel(QStringLiteral("Reading storage information\u2026"), box);
    applyTextStyle(text, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    column->addWidget(bar);
    column->addWidget(text);
    return box;
}

}  // namespace

DashboardScreen::DashboardScreen(ProviderContainer& container, std::function<void()> onOpenClean, ReviewRoutes routes,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      routes_(std::move(routes))
{
    // The routes parameter was moved into routes_ by the initializer list, so everything below
    // must use the member; the parameter may be empty by now.
    setObjectName(QStringLiteral("dashboard-screen"));
    page_ = new PageContent(this);
    QWidget* body = page_->column();
    page_->columnLayout()->setSpacing(16);

    history_ = makeIconButton(QStringLiteral("history"), QStringLiteral("Recent scans"));
    auto* brand = new BrandHeader(history_, body);
    auto* title = new QLabel(QStringLiteral("Your space"), body);
    applyTextStyle(title, TextStyle::HeadlineLarge);

    // Must come before the layout and the connections below, which use storageArea_, tryAgain_ and
    // storageCard_.
    makeStorageArea(body);

    notice_ = new LocalSaveNotice(container, body);
    impact_ = new CleanupImpactCard(container, body);
    scanButton_ = makeFilledButton(QStringLiteral("Scan for clutter"), body);
    refresh_ = makeTextButton(QStringLiteral("Refresh scan"), body);
    refresh_->setIcon(appQIcon(QStringLiteral("refresh"), AppTheme::colors().primary, 18));
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(scanButton_, 1);
    scanRow->addWidget(refresh_, 0, Qt::AlignRight);
    access_ = makeTextButton(QString(), body);
    panel_ = new ScanStatusPanel(true, body);
    shortcuts_ = new ReviewShortcuts(container, routes_, body);
    seeAll_ = makeTextButton(QStringLiteral("See all"));
    auto* section = new SectionTitle(QStringLiteral("Clean up"), seeAll_, body);
    grid_ = new CategoryGrid(container, routes_, body);

    page_->addWidget(brand);
    page_->addWidget(title);
    page_->addWidget(storageArea_);
    page_->addWidget(notice_);
    page_->addWidget(impact_);
    page_->columnLayout()->addLayout(scanRow);
    page_->columnLayout()->addWidget(access_, 0, Qt::AlignLeft);
    page_->addWidget(panel_);
    page_->addWidget(shortcuts_);
    page_->addWidget(section);
    page_->addWidget(grid_);
    page_->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    ProviderContainer* owner = &container;
    setPullToRefresh();
    connect(history_, &QToolButton::clicked, this, [this] { follow(routes_.openScanHistory, this); });
    connect(tryAgain_, &QPushButton::clicked, this, [owner] { owner->invalidate(storageSnapshotProvider); });
    connect(storageCard_, &StorageCard::detailsRequested, this, &DashboardScreen::openStorageDetails);
    connect(access_, &QPushButton::clicked, this, &DashboardScreen::openStorageDetails);
    // Neither button starts a scan directly; both open the explanation. renderScan shows one of
    // them at a time.
    for (QPushButton* button : {scanButton_, refresh_})
        connect(button, &QPushButton::clicked, this, [this] { showScanExplanation(this); });
    // The callback may be empty, and calling an empty std::function throws, hence the check.
    connect(seeAll_, &QPushButton::clicked, this, [open = std::move(onOpenClean)] {
        if (open)
            open();
    });

    // The watchers come after all widgets are built, because their callbacks draw into them.
    container.watch(storageSnapshotProvider, this, [this](const AsyncValue<StorageSnapshot>& v) {
        snapshot_ = v;
        renderStorage();
    });
    container.watch(scanControllerProvider, this, [this](const auto& state) {
        // Stored before drawing because renderScan reads scan_ without a null check. renderStorage
        // follows since the card also shows scan figures.
        scan_ = state;
        renderScan();
        renderStorage();
    });
    container.watch(localDataProvider, this, [this](const auto& data) {
        local_ = data;
        renderStorage();
    });
}

// Stacks three pages, loading, error and card, of which renderStorage shows one. The "Try again"
// button is created without a parent and handed to the error panel; the constructor connects it.
void DashboardScreen::makeStorageArea(QWidget* body)
{
    storageArea_ = new QStackedWidget(body);
    loading_ = makeStorageLoading(storageArea_);
    tryAgain_ = makeTextButton(QStringLiteral("Try again"));
    error_ = new EmptyPanel(QStringLiteral("info_outline"), QStringLiteral("Storage is unavailable"),
                            QStringLiteral("Try again to read device storage."), tryAgain_, storageArea_);
    storageCard_ = new StorageCard(storageArea_);
    storageArea_->addWidget(loading_);
    storageArea_->addWidget(error_);
    storageArea_->addWidget(storageCard_);
}

// Pulling the page down reads the storage again; done once the new reading (or its error) is in.
void DashboardScreen::setPullToRefresh()
{
    ProviderContainer* owner = &container_;
    page_->setRefreshAction([this, owner](std::function<void()> done) {
        // Invalidating comes before watching because the waiter accepts the first value that is
        // not loading; the other way round, the previous reading could end the refresh at once.
        owner->invalidate(storageSnapshotProvider);
        // A separate object for each pull gives the watch its own lifetime, so it can end without
        // touching the screen's permanent watch. As a child of the screen it also goes away with
        // it.
        auto* waiter = new QObject(this);
        // Shared with the callback so that done runs at most once, even if another value arrives
        // before the waiter is deleted.
        auto finished = std::make_shared<bool>(false);
        owner->watch(storageSnapshotProvider, waiter, [waiter, finished, done](const AsyncValue<StorageSnapshot>& v) {
            if (v.isLoading() || *finished)
                return;
            *finished = true;
            done();
            // Deletion waits for the event loop, because this code is still running in a callback
            // tied to the waiter.
            waiter->deleteLater();
        });
    });
}

void DashboardScreen::openStorageDetails()
{
    // The sheet gets a callback for system cleanup, which follows the route from this screen.
    showStorageDetails(this, container_, [this] { follow(routes_.openSystemCleanup, this); });
}

void DashboardScreen::renderStorage()
{
    // Loading is tested first, so a snapshot marked as loading shows the loading page whatever
    // else it holds.
    if (snapshot_.isLoading()) {
        storageArea_->setCurrentWidget(loading_);
        return;
    }
    // A missing value counts as an error, which also makes the dereference further down valid.
    if (snapshot_.hasError() || !snapshot_.value()) {
        storageArea_->setCurrentWidget(error_);
        return;
    }
    storageArea_->setCurrentWidget(storageCard_);
    // The card is already the current page here but gets no data until the scan state and local
    // data have both arrived; their watchers call this method again.
    if (!scan_ || !local_)
        return;
    const QStringList& ids = local_->protectedIds.items();
    // A set suits the lookups by URI and drops duplicate ids.
    const QSet<QString> protectedUris(ids.begin(), ids.end());
    // The clock is read on each redraw and not watched, so passing time alone does not update the
    // card. Going through the provider lets the time source be replaced.
    const qint64 now = container_.read(scanClockProvider)().toSecsSinceEpoch();
    storageCard_->setData(*snapshot_.value(), *scan_, protectedUris, now);
}

// Needs scan_ to be set, so call it only after the scan watcher has stored a state. Before the
// first result the page offers "Scan for clutter", afterwards "Refresh scan"; a busy scan disables
// both.
void DashboardScreen::renderScan()
{
    const bool busy = scan_->isBusy();
    const bool hasResult = bool(scan_->result);
    scanButton_->setVisible(!hasResult);
    refresh_->setVisible(hasResult);
    scanButton_->setEnabled(!busy);
    refresh_->setEnabled(!busy);
    // Shown only for partial access, as a shortcut to the storage details. With full access or
    // none the button stays hidden, though its text is still kept current.
    access_->setVisible(isPartialAccess(scan_->access));
    access_->setText(scan_->access.label());
}

PageFactory dashboardPageFactory(ProviderContainer& container, ReviewRoutes routes)
{
    // The factory holds the container by reference and its own copy of the routes, so it can be
    // called more than once. The screen is created without a parent and handed to the page stack,
    // which gets the parent.
    return [&container, routes](const NavigationActions& go, QWidget* parent) -> QWidget* {
        auto* screen = new DashboardScreen(container, go.openCleanup, routes);
        return new PageStack(screen, parent);
    };
}

}  // namespace bn
