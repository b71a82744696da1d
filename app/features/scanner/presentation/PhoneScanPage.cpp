/*
 * Builds the phone's scan page once and then redraws it from each scan state it is given. Clicks
 * go out to the scan explanation or to the scan controller's `analyze`, and results come back only
 * through the watch, which calls `render`. That watch is set up on the first show that finds a
 * provider container, so until then the page shows what the constructor drew from a default state.
 * `render` works from the passed state alone, so it can run again at any time.
 */
#include "app/features/scanner/presentation/PhoneScanPage.h"
#include "app/features/scanner/presentation/ScaledFont.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/Buttons.h"
#include "app/features/scanner/application/ScanCache.h"
#include "app/features/scanner/application/ScanController.h"
#include "app/features/scanner/presentation/ScanExplanation.h"
#include "app/features/scanner/presentation/ScanStatusPanel.h"

namespace bn {


PhoneScanPage::PhoneScanPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("phone-scan-page"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Clean"), body);
    QFont big = title->font();
    big = scaledFont(big, 1.6);
    big.setBold(true);
    title->setFont(big);
    scan_ = makeFilledButton(QStringLiteral("Scan for clutter"), body);
    panel_ = new ScanStatusPanel(true, body);
    duplicates_ = makeOutlinedButton(QStringLiteral("Find duplicates"), body);
    similar_ = makeOutlinedButton(QStringLiteral("Find similar photos"), body);
    sizes_ = makeOutlinedButton(QStringLiteral("Measure file sizes"), body);
    categories_ = new QLabel(body);
    categories_->setObjectName(QStringLiteral("phone-scan-categories"));
    categories_->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(scan_);
    column->addWidget(panel_);
    column->addWidget(categories_);
    column->addWidget(duplicates_);
    column->addWidget(similar_);
    column->addWidget(sizes_);
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(scan_, &QPushButton::clicked, this, [this] { showScanExplanation(this); });
    // The container is looked up at click time, not captured, so the buttons can be wired before
    // the page has one. Without a container a click does nothing.
    const auto check = [this](CleanupCategory category) {
        if (ProviderContainer* container = ProviderContainer::of(this))
            container->notifier(scanControllerProvider)->analyze(category);
    };
    connect(duplicates_, &QPushButton::clicked, this, [check] { check(CleanupCategory::Duplicates); });
    connect(similar_, &QPushButton::clicked, this, [check] { check(CleanupCategory::Similar); });
    connect(sizes_, &QPushButton::clicked, this, [check] { check(CleanupCategory::LargeFiles); });
    // Gives the buttons and the category label a defined look before any state arrives.
    render(ScanState());
}

// Only the three categories checked on demand have a button; the others give null, so callers with
// an arbitrary category must test the result.
QPushButton* PhoneScanPage::checkButton(CleanupCategory category) const
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return duplicates_;
    case CleanupCategory::Similar:
        return similar_;
    case CleanupCategory::LargeFiles:
        return sizes_;
    default:
        return nullptr;
    }
}

void PhoneScanPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times. A second watch would run `render` twice for each change.
    if (connected_)
        return;
    if (ProviderContainer* container = ProviderContainer::of(this)) {
        // Set only once a container is found, so a show without one leaves the next show free to
        // try again.
        connected_ = true;
        container->watch(scanControllerProvider, this, [this](const auto& state) { render(*state); });
    }
}

void PhoneScanPage::render(const ScanState& state)
{
    const bool busy = state.isBusy();
    scan_->setEnabled(!busy);
    const ScanResultPtr result = state.result;
    for (CleanupCategory category : {CleanupCategory::Duplicates, CleanupCategory::Similar, CleanupCategory::LargeFiles}) {
        QPushButton* button = checkButton(category);
        // A check is offered only while there is a result that lacks it: hidden before the first
        // scan, and hidden again once that category is checked.
        button->setVisible(result && !result->isChecked(category));
        button->setEnabled(!busy);
    }
    if (!result) {
        categories_->clear();
        categories_->setVisible(false);
        return;
    }
    // Read once, so that all categories are judged against the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList lines;
    for (CleanupCategory category : kCleanupCategories) {
        const MediaItems items = result->categoryItems(category, now);
        // The sum goes through `saturatingAdd` because overflowing a signed 64-bit integer with a
        // plain `+=` is undefined behaviour.
        qint64 bytes = 0;
        for (const MediaItem& item : items)
            bytes = saturatingAdd(bytes, item.size);
        // Keeps a checked category with nothing in it ("0 files") apart from one that was not
        // looked at.
        const QString count = result->isChecked(category)
                                  ? QStringLiteral("%1 files \u00b7 %2").arg(items.size()).arg(formatBytes(bytes))
                                  : QStringLiteral("not checked yet");
        lines << QStringLiteral("%1: %2").arg(categoryTitle(category), count);
    }
    // One non-empty list is enough for the line: 2 duplicate groups and no similar ones give "2
    // duplicate group(s) · 0 similar group(s)".
    if (!result->duplicates().empty() || !result->similar().empty())
        lines << QStringLiteral("%1 duplicate group(s) \u00b7 %2 similar group(s)")
                     .arg(result->duplicates().size())
                     .arg(result->similar().size());
    categories_->setText(lines.join(u'\n'));
    categories_->setVisible(true);
}

PageFactory phoneScanPageFactory()
{
    return [](const NavigationActions&, QWidget* parent) -> QWidget* { return new PhoneScanPage(parent); };
}

}  // namespace bn
