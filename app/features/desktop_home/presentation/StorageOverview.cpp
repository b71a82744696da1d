/*
 * Draws the storage panel: title with refresh button, free space, status line, usage bar, used and
 * total figures, and the key metrics below a divider. The snapshot and the loading flag are stored
 * by their setters, and render() redraws from both, so the setters may come in either order.
 * Metrics bypass render() and go directly to their own grid. The widget reads no storage itself:
 * refresh only calls the callback set by the owner, who is expected to send back a new snapshot.
 */
#include "app/features/desktop_home/presentation/StorageOverview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/ProductPanel.h"
#include "app/features/desktop_home/presentation/StorageUsageBar.h"

namespace bn {

QString StorageOverview::titleFor(const StorageSnapshot& snapshot)
{
    // A snapshot that still has the default label gets a title made from the device name; any
    // other label is shown as it is.
    if (snapshot.label() == StorageSnapshot::defaultLabel())
        return desktopDeviceNameCapitalized() + QStringLiteral(" storage");
    return snapshot.label();
}

StorageOverview::StorageOverview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storage-overview"));
    const auto& colors = AppTheme::colors();
    auto* content = new QWidget;

    // Created without a parent; it gets one when titleRow is added to the column layout of
    // content.
    auto* icon = new AppIcon(QStringLiteral("storage_outlined"), 22, colors.primary);
    title_ = new QLabel(content);
    title_->setObjectName(QStringLiteral("storage-title"));
    applyTextStyle(title_, TextStyle::TitleMedium, colors.onSurface);
    refresh_ = makeIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh storage"), content);
    refresh_->setObjectName(QStringLiteral("storage-refresh"));
    // The callback is looked up at each click, so it can be set after construction, and a click
    // without one does nothing.
    connect(refresh_, &QToolButton::clicked, this, [this] {
        if (onRefresh_)
            onRefresh_();
    });
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(icon);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(refresh_);

    available_ = new QLabel(content);
    available_->setObjectName(QStringLiteral("storage-available"));
    applyTextStyle(available_, TextStyle::DisplaySmall, colors.onSurface);
    status_ = new QLabel(content);
    status_->setObjectName(QStringLiteral("storage-status"));
    applyTextStyle(status_, TextStyle::BodyMedium, colors.onSurfaceVariant);

    bar_ = new StorageUsageBar(content);
    // Starts with the full number of segments; resizeEvent() corrects it as soon as the real width
    // is known.
    bar_->setSegmentCount(kFullSegments);

    used_ = new QLabel(content);
    used_->setObjectName(QStringLiteral("storage-used"));
    used_->setWordWrap(true);  // with the system's reserve it may need two lines in a narrow window
    applyTextStyle(used_, TextStyle::BodySmall, colors.onSurfaceVariant);
    total_ = new QLabel(content);
    total_->setObjectName(QStringLiteral("storage-total"));
    applyTextStyle(total_, TextStyle::BodySmall, colors.onSurfaceVariant);
    total_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    auto* usageRow = new QHBoxLayout;
    usageRow->setSpacing(12);
    usageRow->addWidget(used_, 1);
    usageRow->addWidget(total_);

    metrics_ = new StorageMetricGrid(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(titleRow);
    column->addSpacing(16);
    column->addWidget(available_);
    column->addSpacing(2);
    column->addWidget(status_);
    column->addSpacing(18);
    column->addWidget(bar_);
    column->addSpacing(10);
    column->addLayout(usageRow);
    column->addSpacing(20);
    column->addWidget(makeDivider(content));
    column->addSpacing(20);
    column->addWidget(metrics_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ProductPanel(content, QMargins(24, 22, 24, 24), this));
    // Fills the labels from the default snapshot, so the panel has a title and placeholders before
    // the first reading.
    render();
}

void StorageOverview::setSnapshot(const StorageSnapshot& snapshot)
{
    snapshot_ = snapshot;
    render();
}

void StorageOverview::setLoading(bool loading)
{
    loading_ = loading;
    render();
}

void StorageOverview::setMetrics(const std::vector<StorageMetric>& metrics) { metrics_->setMetrics(metrics); }

void StorageOverview::render()
{
    const auto capacity = snapshot_.capacityBytes();
    const auto available = snapshot_.availableBytes();
    title_->setText(titleFor(snapshot_));
    // An absent value gives the placeholder, while a measured zero is formatted like any other
    // size.
    available_->setText(available ? formatStorageBytes(*available) : noSizeText());
    // Loading is tested first, so during a refresh the status says so even though the previous
    // figures remain visible. After that, "Not measured" goes with the placeholder above it.
    if (loading_)
        status_->setText(QStringLiteral("Reading storage\u2026"));
    else if (!available)
        status_->setText(QStringLiteral("Not measured"));
    else
        status_->setText(QStringLiteral("Available space"));
    bar_->setUsedFraction(snapshot_.usedFraction());
    // Used as df counts it; what the volume keeps back for the system is
    // neither used nor available, and is named apart.
    const auto used = snapshot_.usedBytes();
    QString usedText =
        used ? formatStorageBytes(*used) + QStringLiteral(" used") : QStringLiteral("Storage unavailable");
    // The reserve is added only next to a known used size. With 120 GB used and 5 GB reserved the
    // line reads as both amounts separated by a dot; with no reserve it ends after "used".
    if (used && snapshot_.reservedBytes() > 0)
        usedText +=
            QStringLiteral(" \u00B7 ") + formatStorageBytes(snapshot_.reservedBytes()) + QStringLiteral(" reserved");
    used_->setText(usedText);
    used_->setToolTip(snapshot_.reservedBytes() > 0
                          ? QStringLiteral("Reserved: space the volume keeps back for the system. It is neither "
                                           "used by your files nor available to them.")
                          : QString());
    // Without a capacity the label is hidden and emptied, leaving the row to the used text.
    total_->setVisible(capacity.has_value());
    total_->setText(capacity ? formatStorageBytes(*capacity) + QStringLiteral(" total") : QString());
}

void StorageOverview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Uses the event's new width. The limit itself counts as wide: only widths below kNarrowWidth
    // get the smaller number of segments.
    bar_->setSegmentCount(event->size().width() < kNarrowWidth ? kNarrowSegments : kFullSegments);
}

}  // namespace bn
