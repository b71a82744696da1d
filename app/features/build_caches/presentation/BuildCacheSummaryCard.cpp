/*
 * Builds a card with a column of texts and a scan button, and fills it from the page state. The
 * constructor creates the widgets once; render() then only changes their texts, visibility and
 * enabled state, so it can be called for each new state. Width is handled apart from state: each
 * resize goes through arrange(), which turns the same layout between a row and a column. A click
 * is passed on as scanClicked, and the card starts no scan itself.
 */
#include "app/features/build_caches/presentation/BuildCacheSummaryCard.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>

#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/utils/CountText.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"

namespace bn {

BuildCacheSummaryCard::BuildCacheSummaryCard(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("build-cache-summary"));
    setStyleKind(this, StyleKind::Card);
    const auto& colors = AppTheme::colors();

    // Created without a parent; adding it to the column layout below hands it to `texts`, which
    // then owns it.
    auto* icon = new AppIcon(QStringLiteral("laptop_mac_outlined"), 28, colors.primary);
    headline_ = new QLabel(this);
    headline_->setObjectName(QStringLiteral("summary-headline"));
    headline_->setWordWrap(true);
    applyTextStyle(headline_, TextStyle::HeadlineSmall, colors.onSurface);
    locations_ = new QLabel(this);
    locations_->setObjectName(QStringLiteral("summary-locations"));
    locations_->setWordWrap(true);
    applyTextStyle(locations_, TextStyle::BodyMedium, colors.onSurfaceVariant);
    lastScan_ = new QLabel(this);
    lastScan_->setObjectName(QStringLiteral("summary-last-scan"));
    applyTextStyle(lastScan_, TextStyle::BodySmall, colors.onSurfaceVariant);

    auto* texts = new QWidget(this);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    textColumn->addWidget(icon);
    textColumn->addSpacing(8);
    textColumn->addWidget(headline_);
    textColumn->addWidget(locations_);
    textColumn->addWidget(lastScan_);

    scan_ = makeFilledButton(QStringLiteral("Scan"), this);
    scan_->setObjectName(QStringLiteral("scan-button"));
    scan_->setIcon(appQIcon(QStringLiteral("search"), colors.onPrimary, 18));
    connect(scan_, &QPushButton::clicked, this, &BuildCacheSummaryCard::scanClicked);

    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(24, 24, 24, 24);
    layout_->setSpacing(20);
    // The stretch of 1 gives the texts all spare width, while the button keeps its own size in the
    // row.
    layout_->addWidget(texts, 1);
    layout_->addWidget(scan_, 0, Qt::AlignVCenter);
    // Starts stacked until the first resize event brings a real width. It has to come after
    // layout_ and scan_ are set, because arrange() uses both.
    arrange(true);
}

void BuildCacheSummaryCard::render(const BuildCacheState& state)
{
    // The scan time, not the folder list, tells whether a scan took place, so a scan that found
    // nothing still shows its total and date.
    const bool scanned = state.scannedAt.has_value();
    headline_->setText(scanned ? formatBytes(state.totalBytes()) + QStringLiteral(" in build caches")
                               : QStringLiteral("Scan your %1").arg(desktopDeviceName()));
    const int grants = state.availableLocationCount();
    QString line;
    if (grants > 0) {
        line = QStringLiteral("%1 saved %2")
                   .arg(grants)
                   .arg(grants == 1 ? QStringLiteral("location") : QStringLiteral("locations"));
        // The folder count waits for a scan, as "0 folders" before one would read like a result.
        // Two grants and 14 folders give "2 saved locations · 14 folders".
        if (scanned)
            line += QStringLiteral(" · %1 folders").arg(localeNumber(qint64(state.folders.size())));
    } else if (!state.settingsNotice.isEmpty()) {
        line = state.settingsNotice;  // asking for access would not help
    } else {
        line = QStringLiteral("Allow access once. Review before removing.");
    }
    locations_->setText(line);
    // The label is hidden without a scan, so a date left from an earlier state cannot show.
    lastScan_->setVisible(scanned);
    // The fixed English locale keeps the month name in the language of the other texts, as in "Mar
    // 5".
    if (scanned)
        lastScan_->setText(QStringLiteral("Last scan · ")
                           + QLocale(QLocale::English).toString(state.scannedAt->date(), QStringLiteral("MMM d")));
    scan_->setEnabled(!state.controlsBusy());
}

void BuildCacheSummaryCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Uses the new width from the event: 599 stacks the card, 600 puts the button beside the
    // texts.
    arrange(event->size().width() < kRowMinWidth);
}

void BuildCacheSummaryCard::arrange(bool stacked)
{
    stacked_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // An aligned item stays at its preferred size, so the alignment must be cleared when stacked
    // for the Expanding policy to stretch the button across the card. In the row it is centred
    // beside the texts.
    layout_->setAlignment(scan_, stacked ? Qt::Alignment() : Qt::AlignVCenter);
    scan_->setSizePolicy(stacked ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

}  // namespace bn
