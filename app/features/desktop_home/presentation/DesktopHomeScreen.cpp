/*
 * Assembles the desktop overview page and keeps its numbers current. Storage readings and the
 * saved local data arrive through watches on the container, while the library summary is pushed in
 * from outside. Storage readings go on to the storage panel; the other two inputs are kept as
 * members and merged in renderMetrics(), whichever of them changed last. Clicks leave through the
 * callbacks in Actions, except a storage refresh, which invalidates the provider and shows its
 * result through the storage watch.
 */
#include "app/features/desktop_home/presentation/DesktopHomeScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/navigation/Navigation.h"
#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductPanel.h"
#include "app/features/desktop_home/presentation/DesktopLibraryOverview.h"
#include "app/features/desktop_home/presentation/StorageOverview.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"

namespace bn {

namespace {

constexpr int kSectionGap = 20;

// The snapshot to show: a new reading replaces the shown one, a failed read
// shows no numbers, and while a read runs the shown one stays.
StorageSnapshot snapshotToShow(const AsyncValue<StorageSnapshot>& value, const StorageSnapshot& shown)
{
    // Data is tested first, so a value that carries data wins whatever else it reports. With 50 GB
    // on show, a value with neither data nor error keeps the 50 GB, while an error without data
    // replaces it with an empty snapshot.
    if (value.hasData())
        return *value.value();
    if (value.hasError())
        return StorageSnapshot();
    return shown;
}

}  // namespace

DesktopHomeScreen::DesktopHomeScreen(ProviderContainer& container, Actions actions, QWidget* parent)
    : QWidget(parent),
      container_(container),
      actions_(std::move(actions))
{
    setObjectName(QStringLiteral("desktop-home"));
    const auto& colors = AppTheme::colors();

    // Made before the header, which takes the finished button as a constructor argument.
    scan_ = makeFilledButton(QStringLiteral("Scan ") + desktopDeviceName(), this);
    scan_->setObjectName(QStringLiteral("scan-computer"));
    scan_->setIcon(appQIcon(QStringLiteral("search"), colors.onPrimary, 18));
    connect(scan_, &QPushButton::clicked, this, &DesktopHomeScreen::scan);
    header_ = new ProductHeader(QStringLiteral("Storage overview"), QString(), scan_);

    overview_ = new StorageOverview;
    overview_->setOnRefresh([this] { container_.invalidate(storageSnapshotProvider); });

    page_ = new PageContent(this);
    page_->setMaxWidth(kMaxWidth);
    page_->columnLayout()->setSpacing(kSectionGap);
    page_->addWidget(header_);
    page_->addWidget(overview_);
    // What is wrong with the saved local data, and what to do about it.
    localDataNotice_ = new QLabel;
    localDataNotice_->setObjectName(QStringLiteral("local-data-notice"));
    localDataNotice_->setWordWrap(true);
    localDataNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTextStyle(localDataNotice_, TextStyle::BodyMedium, colors.onSurfaceVariant);
    localDataNotice_->setVisible(false);
    page_->addWidget(localDataNotice_);
    DesktopLibraryOverview::Actions library;
    // Copied rather than moved, because actions_ still serves actions() and the other buttons. An
    // empty onOpenClean leaves the library section without its "View all" button.
    library.onOpenReview = actions_.onOpenLibraryReview;
    library.onViewAll = actions_.onOpenClean;
    libraryOverview_ = new DesktopLibraryOverview(container_, std::move(library));
    page_->addWidget(libraryOverview_);
    page_->addWidget(makeBuildCachesPanel());
    page_->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    // Both watches are registered after the widgets are built: their callbacks use overview_ and
    // localDataNotice_, which must exist by the first call.
    container_.watch(localDataProvider, this, [this](const std::shared_ptr<const LocalData>& data) {
        localData_ = data;
        renderMetrics();
    });
    container_.watch(storageSnapshotProvider, this, [this](const AsyncValue<StorageSnapshot>& value) {
        // The snapshot on show is fed back in, so during a read the old numbers stay and
        // setLoading() changes only the status line.
        shownSnapshot_ = snapshotToShow(value, shownSnapshot_);
        overview_->setSnapshot(shownSnapshot_);
        overview_->setLoading(value.isLoading());
    });
    // Draws the default summary, so the metrics are filled before anyone hands over a real one.
    setLibrarySummary(library_);
}

// Called once by the constructor; besides returning the panel it sets openBuildCaches_. The click
// handler looks up the callback when pressed and does nothing if there is none.
QWidget* DesktopHomeScreen::makeBuildCachesPanel()
{
    const auto& colors = AppTheme::colors();
    auto* content = new QWidget;
    auto* icon = new AppIcon(QStringLiteral("construction_outlined"), 24, colors.primary);
    auto* title = new QLabel(QStringLiteral("Build caches"), content);
    applyTextStyle(title, TextStyle::TitleMedium, colors.onSurface);
    auto* detail = new QLabel(QStringLiteral("Xcode, Gradle and Flutter"), content);
    applyTextStyle(detail, TextStyle::BodySmall, colors.onSurfaceVariant);
    detail->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(detail);

    openBuildCaches_ = makeOutlinedButton(QStringLiteral("Open"), content);
    openBuildCaches_->setObjectName(QStringLiteral("open-build-caches"));
    connect(openBuildCaches_, &QPushButton::clicked, this, [this] {
        if (actions_.onOpenBuildCaches)
            actions_.onOpenBuildCaches();
    });

    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(openBuildCaches_, 0, Qt::AlignVCenter);
    auto* panel = new ProductPanel(content, QMargins(22, 18, 22, 18));
    panel->setObjectName(QStringLiteral("build-caches-entry"));
    return panel;
}

void DesktopHomeScreen::scan()
{
    // The button is already disabled while the library is busy; this check keeps the same rule for
    // a call that reaches scan() another way.
    if (library_.busy)
        return;
    // Without a scan callback the button still leads to the build caches, just without asking for
    // a scan. With neither callback set, nothing happens.
    const auto& action = actions_.onScanBuildCaches ? actions_.onScanBuildCaches : actions_.onOpenBuildCaches;
    if (action)
        action();
}

void DesktopHomeScreen::setLibrarySummary(const HomeLibrarySummary& library)
{
    library_ = library;
    scan_->setEnabled(!library_.busy);
    renderMetrics();
}

// Redraws everything that depends on the library summary or the local data. Both sources call it,
// so it reads the members and never relies on which one changed.
void DesktopHomeScreen::renderMetrics()
{
    // localData_ is null until the watch first delivers, and the startup fallback stands in for it
    // until then.
    const LocalData data = localData_ ? *localData_ : LocalData::startupFallback();
    overview_->setMetrics(homeMetrics(library_, data));
    localDataNotice_->setText(data.error.value_or(QString()));
    // An error that is present but empty hides the notice too, so no blank line is left in the
    // column.
    localDataNotice_->setVisible(data.error.has_value() && !data.error->isEmpty());
}

}  // namespace bn
