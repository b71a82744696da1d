/*
 * Shows one ScanState at a time as a card, with setState as the single place that fills and hides
 * its parts. The constructor builds the widgets once and applies a default state; the first show
 * under a container starts a watch that sends later states through the same method. The buttons go
 * the other way, to the scan controller or the access dialog, and the card changes only when a new
 * state comes back. Wording and the decision whether the card shows come from the ScanStatusText
 * functions.
 */
#include "app/features/photo_scan/presentation/ScanStatusPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/platform/PlatformProvider.h"
#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanActivityPreview.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/ScanStatusText.h"

namespace bn {

namespace {

QLabel* wrapped(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace

ScanStatusPanel::ScanStatusPanel(bool showSummary, QWidget* parent) : QWidget(parent), showSummary_(showSummary)
{
    setObjectName(QStringLiteral("scan-status-panel"));
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("scan-status-card"));
    card_->setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card_);
    // The parts are children of the card, not of the panel, so hiding the card hides them together
    // while the panel stays in the layout.
    QWidget* parentOfAll = card_;
    icon_ = new AppIcon(QStringLiteral("info_outline_rounded"), 22, std::nullopt, QString(), parentOfAll);
    title_ = wrapped(parentOfAll, "scan-status-title");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    updated_ = wrapped(parentOfAll, "scan-status-updated");
    bar_ = new QProgressBar(parentOfAll);
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(6);
    count_ = wrapped(parentOfAll, "scan-status-count");
    cancel_ = makeTextButton(QStringLiteral("Cancel scan"), parentOfAll);
    preview_ = new ScanActivityPreview(parentOfAll);
    message_ = wrapped(parentOfAll, "scan-status-message");
    deletion_ = wrapped(parentOfAll, "scan-status-deletion");
    summary_ = wrapped(parentOfAll, "scan-status-summary");
    allow_ = makeOutlinedButton(QStringLiteral("Allow or change access"), parentOfAll);
    settings_ = makeTextButton(QString(), parentOfAll);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    // Aligned to the top so the icon stays beside the first line when a long title wraps.
    head->addWidget(icon_, 0, Qt::AlignTop);
    head->addWidget(title_, 1);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(count_, 1);
    countRow->addWidget(cancel_);
    // One above the other: a phone is too narrow for both in a row.
    auto* actions = new QVBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(allow_, 0, Qt::AlignLeft);
    actions->addWidget(settings_, 0, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    layout->addLayout(head);
    layout->addWidget(updated_);
    layout->addWidget(bar_);
    layout->addLayout(countRow);
    layout->addWidget(preview_);
    layout->addWidget(message_);
    layout->addWidget(deletion_);
    layout->addWidget(summary_);
    layout->addLayout(actions);

    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The container is looked up at each click, so a click without one does nothing.
        if (ProviderContainer* container = ProviderContainer::of(this))
            container->notifier(scanControllerProvider)->cancel();
    });
    connect(allow_, &QPushButton::clicked, this, [this] { showScanExplanation(this, true); });
    connect(settings_, &QPushButton::clicked, this, [this] {
        if (ProviderContainer* container = ProviderContainer::of(this))
            container->notifier(scanControllerProvider)->openSettings();
    });
    // Gives the parts a consistent text and visibility before any container is watched.
    setState(ScanState());
}

// The container is found from the widget's place in the tree, which may not be settled in the
// constructor, so the lookup waits until the panel is shown.
void ScanStatusPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    connectContainer();
}

void ScanStatusPanel::connectContainer()
{
    // A widget can be shown many times; without this flag each show would add another watch and
    // setState would run several times per change. The flag is set only once a container is found,
    // so a show without one leaves the next show free to try again.
    if (connected_)
        return;
    ProviderContainer* container = ProviderContainer::of(this);
    if (!container)
        return;
    connected_ = true;
    settings_->setText(QStringLiteral("Open %1 settings").arg(systemName(container->read(targetPlatformProvider))));
    container->watch(scanControllerProvider, this, [this](const auto& state) { setState(*state); });
}

void ScanStatusPanel::setState(const ScanState& state)
{
    card_->setVisible(scanPanelVisible(state, showSummary_));
    // Busy covers more than scanning: the bar shows for any busy state, but the count, "Cancel
    // scan" and the preview only while the status is Scanning.
    const bool busy = state.isBusy();
    const bool scanning = state.status == ScanStatus::Scanning;
    icon_->setIcon(state.status == ScanStatus::Complete ? QStringLiteral("check_circle_outline_rounded")
                                                        : QStringLiteral("info_outline_rounded"));
    title_->setText(scanStatusTitle(state));
    updated_->setVisible(state.lastScan && !busy);
    // The bn:: is needed: the class has its own updatedLabel(), which would hide the free function
    // here.
    if (state.lastScan)
        updated_->setText(bn::updatedLabel(*state.lastScan, QDateTime::currentDateTime()));
    bar_->setVisible(busy);
    // The fraction is mapped to whole thousandths because QProgressBar takes integers: 3 of 10
    // files gives 0.3 and a value of 300.
    if (const auto value = scanProgressValue(state)) {
        bar_->setRange(0, 1000);
        bar_->setValue(int(*value * 1000));
    } else {
        // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator instead of a
        // share done.
        bar_->setRange(0, 0);
    }
    count_->setVisible(scanning);
    cancel_->setVisible(scanning);
    count_->setText(scanCountLine(state));
    preview_->setVisible(scanning);
    // The preview is fed only while visible; in other states it keeps its last items, hidden.
    if (scanning)
        preview_->setState(state);
    message_->setVisible(state.message.has_value());
    message_->setText(state.message.value_or(QString()));
    deletion_->setVisible(state.deletion.has_value());
    if (state.deletion)
        deletion_->setText(state.deletion->message());
    // A completed state without a result still gets a summary, counted as 0 files.
    const bool summary = showSummary_ && state.status == ScanStatus::Complete;
    summary_->setVisible(summary);
    if (summary)
        summary_->setText(QStringLiteral("%1 files \u00b7 %2")
                              .arg(state.result ? qint64(state.result->items().size()) : 0)
                              .arg(state.access.label()));
    allow_->setVisible(state.status == ScanStatus::Denied);
    settings_->setVisible(state.status == ScanStatus::Denied);
}

}  // namespace bn
