/*
 * Shows a storage snapshot and two scan figures, and refits its layout to the card width and the
 * text size. setData fills the snapshot texts and the ring at once, then works out the metric
 * texts inline or on a pool thread; both routes end in showMetrics, which accepts the newest
 * request only. arrange runs at construction, after new texts and on resize, because the ring's
 * visibility depends on the text widths as well as on the card width.
 */
#include "app/features/dashboard/presentation/StorageCard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/features/dashboard/application/StorageCardText.h"
#include "app/features/dashboard/presentation/Metric.h"
#include "app/features/dashboard/presentation/StorageRing.h"
#include "base/MainThread.h"

namespace bn {

namespace {
constexpr int kMargin = 24;
bool textFitsCompactForm() { return scaledTextSize(14) <= 20; }
}  // namespace

StorageCard::StorageCard(QWidget* parent) : Card(kMargin, 12, parent)
{
    setObjectName(QStringLiteral("storage-card"));
    const ColorScheme& c = AppTheme::colors();
    label_ = new QLabel(this);
    applyTextStyle(label_, TextStyle::BodySmall, c.onSurfaceVariant);
    used_ = new QLabel(this);
    applyTextStyle(used_, TextStyle::HeadlineMedium);
    usedOf_ = new QLabel(this);
    applyTextStyle(usedOf_, TextStyle::BodySmall, c.onSurfaceVariant);
    // The texts wrap rather than widen the card: beside the ring, or alone
    // when the ring leaves them too little room.
    for (QLabel* text : {label_, used_, usedOf_})
        text->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label_);
    texts->addWidget(used_);
    texts->addWidget(usedOf_);
    ring_ = new StorageRing(this);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addLayout(texts, 1);
    top->addWidget(ring_, 0, Qt::AlignVCenter);
    column()->addLayout(top);

    available_ = new QLabel(this);
    available_->setWordWrap(true);
    applyTextStyle(available_, TextStyle::BodySmall, c.onSurfaceVariant);
    details_ = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("Storage details"), this);
    details_->setIconSize({18, 18});
    auto* availableRow = new QHBoxLayout;
    availableRow->addWidget(available_, 1);
    availableRow->addWidget(details_);
    column()->addLayout(availableRow);
    addWidget(makeDivider(this));

    scanned_ = new Metric(QStringLiteral("Scanned media"), QString(), this);
    review_ = new Metric(QStringLiteral("To review"), QString(), this);
    metrics_ = new QGridLayout;
    metrics_->setHorizontalSpacing(16);
    metrics_->setVerticalSpacing(12);
    column()->addLayout(metrics_);
    connect(details_, &QToolButton::clicked, this, &StorageCard::detailsRequested);
    arrange();
}

bool StorageCard::showsRing(int width) { return width >= 280 && textFitsCompactForm(); }
bool StorageCard::metricsInRow(int contentWidth) { return contentWidth >= 260 && textFitsCompactForm(); }

void StorageCard::setData(const StorageSnapshot& snapshot, const ScanState& scan, const QSet<QString>& protectedUris,
                          qint64 nowSecs)
{
    const StorageCardText text = storageCardText(snapshot);
    label_->setText(text.label);
    used_->setText(text.used);
    // The constructor applied HeadlineMedium, which matches measuredStyle_ starting as false, so a
    // style is applied here only when the form changes.
    if (text.measured != measuredStyle_) {
        measuredStyle_ = text.measured;
        applyTextStyle(used_, text.measured ? TextStyle::DisplaySmall : TextStyle::HeadlineMedium);
    }
    usedOf_->setText(text.usedOf);
    ring_->setValue(text.ringValue, text.percent, text.ringDescription);
    available_->setText(text.available);
    // Has to follow the text changes above: textsFitBesideRing measures the texts the labels hold
    // now.
    arrange();
    // Counted up on the inline route too, so that a pool job started by an earlier call can't
    // overwrite the figures shown now.
    const quint64 request = ++metricsRequest_;
    const ScanResultPtr result = scan.result;
    if (!result || result->items().size() < kMetricsOffThreadFrom) {
        showMetrics(request, scannedMediaText(result.get()), toReviewText(result.get(), protectedUris, nowSecs));
        return;
    }
    // The result is immutable and shared, the protected set is copied.
    QPointer<StorageCard> self(this);
    // The pool thread works on captured values only. self is tested and used back on the main
    // thread, so a card destroyed in the meantime just drops the result.
    QThreadPool::globalInstance()->start([self, request, result, protectedUris, nowSecs] {
        QString scanned = scannedMediaText(result.get());
        QString review = toReviewText(result.get(), protectedUris, nowSecs);
        postToMain([self, request, scanned = std::move(scanned), review = std::move(review)] {
            if (self)
                self->showMetrics(request, scanned, review);
        });
    });
}

void StorageCard::showMetrics(quint64 request, const QString& scanned, const QString& review)
{
    if (request != metricsRequest_)
        return;
    scanned_->setValue(scanned);
    review_->setValue(review);
}

bool StorageCard::textsFitBesideRing() const
{
    int widest = 0;
    for (const QLabel* text : {label_, used_, usedOf_})
        widest = std::max(widest, text->fontMetrics().horizontalAdvance(text->text()));
    // Takes off both margins, the 16 spacing of the top row and the ring. The ring has a fixed
    // width of 84 even while hidden, so a card 360 wide leaves 360 - 48 - 16 - 84 = 212 for the
    // widest line.
    return width() - 2 * kMargin - 16 - ring_->width() >= widest;
}

void StorageCard::resizeEvent(QResizeEvent* event)
{
    Card::resizeEvent(event);
    arrange();
}

void StorageCard::arrange()
{
    ring_->setVisible(showsRing(width()) && textsFitBesideRing());
    // The form depends on the content width: a card 308 wide has 260 inside and puts the metrics
    // in a row, one of 307 stacks them. metricsForm_ starts at -1, so the first call places them
    // in either case.
    const int form = metricsInRow(width() - 2 * kMargin) ? 1 : 0;
    if (form == metricsForm_)
        return;
    metricsForm_ = form;
    // Both leave their old cells before being placed again; removing takes a widget out of the
    // grid without deleting it, and does nothing on the first call.
    metrics_->removeWidget(scanned_);
    metrics_->removeWidget(review_);
    metrics_->addWidget(scanned_, 0, 0);
    metrics_->addWidget(review_, form ? 0 : 1, form ? 1 : 0);
    metrics_->setColumnStretch(0, 1);
    // Stacked metrics leave column 1 empty, so its stretch goes back to 0 and column 0 gets the
    // width.
    metrics_->setColumnStretch(1, form ? 1 : 0);
}

}  // namespace bn
