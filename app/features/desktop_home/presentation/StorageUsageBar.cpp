/*
 * Draws a row of equal rounded segments and cross-fades their colours when the used fraction
 * changes. A new fraction or segment count goes through retarget(), which gives each segment a
 * start and an end colour. One shared animation then moves progress_ from 0 to 1 and asks for a
 * repaint at each step. Painting mixes the two colours by progress_, so the segments need no
 * timers of their own.
 */
#include "app/features/desktop_home/presentation/StorageUsageBar.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "app/core/theme/AppTheme.h"

namespace bn {

namespace {

constexpr int kBarHeight = 18;
constexpr int kSegmentGap = 3;
constexpr qreal kSegmentRadius = 2.0;

QColor blend(const QColor& from, const QColor& to, qreal t)
{
    // Rounds each channel to the nearest whole value instead of cutting it: from 10 to 21 at t =
    // 0.5 is 15.5, which becomes 16.
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

}  // namespace

QString usedFractionDescription(std::optional<double> fraction)
{
    // The finite check also guards the cast below, as NaN and infinity have no qint64 value. A
    // fraction of 0.125 gives 12.5 and reads "13 percent used".
    if (!fraction || !std::isfinite(*fraction))
        return QStringLiteral("Storage not measured");
    // std::round takes halves away from zero.
    return QStringLiteral("%1 percent used").arg(qint64(std::round(*fraction * 100.0)));
}

StorageUsageBar::StorageUsageBar(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("storage-usage-bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kAnimationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        update();
    });
    setAccessibleName(usedFractionDescription(fraction_));
}

bool StorageUsageBar::filled(int index, int count, std::optional<double> fraction)
{
    // Compares the segment's left edge, so a partly used segment counts as filled. With 56
    // segments and a fraction of 0.5, indexes 0 to 27 are filled, since 28 / 56 is not below 0.5.
    // Any fraction above 0 fills index 0.
    return fraction && count > 0 && double(index) / double(count) < *fraction;
}

QColor StorageUsageBar::targetColor(int index) const
{
    const auto& colors = AppTheme::colors();
    return filled(index, segmentCount(), fraction_) ? colors.primary : colors.surfaceContainerLow;
}

void StorageUsageBar::setUsedFraction(std::optional<double> fraction)
{
    // NaN is unequal even to itself, so storing it would defeat the equality check below and
    // restart the fade on each call.
    if (fraction && !std::isfinite(*fraction))
        fraction = std::nullopt;
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    setAccessibleName(usedFractionDescription(fraction_));
    retarget(true);
}

void StorageUsageBar::setSegmentCount(int count)
{
    count = std::max(count, 0);
    if (count == segmentCount())
        return;
    // The fresh segments hold invalid colours until retarget() fills them in, so the two calls
    // belong together.
    segments_.assign(std::size_t(count), Segment{});
    retarget(false);
}

void StorageUsageBar::retarget(bool animate)
{
    // Each segment fades from the colour it shows now, so a change during a
    // fade continues smoothly.
    for (int i = 0; i < segmentCount(); ++i) {
        Segment& segment = segments_[std::size_t(i)];
        const QColor target = targetColor(i);
        // segmentColor() still reads the old colours and the old progress_ here, so progress_ may
        // be reset only after this loop. A segment without a valid colour starts at its target.
        segment.from = animate && segment.to.isValid() ? segmentColor(i) : target;
        segment.to = target;
    }
    // A running fade is stopped first, or its next step would overwrite progress_. The value 1
    // shows the target colours at once when no fade is wanted.
    animation_->stop();
    progress_ = 1.0;
    if (animate) {
        progress_ = 0.0;
        animation_->start();
    }
    update();
}

bool StorageUsageBar::isSegmentFilled(int index) const
{
    return index >= 0 && index < segmentCount() && filled(index, segmentCount(), fraction_);
}

QColor StorageUsageBar::segmentColor(int index) const
{
    if (index < 0 || index >= segmentCount())
        return QColor();
    const Segment& segment = segments_[std::size_t(index)];
    return progress_ >= 1.0 ? segment.to : blend(segment.from, segment.to, progress_);
}

QSize StorageUsageBar::sizeHint() const { return QSize(std::max(segmentCount(), 1) * (kSegmentGap + 4), kBarHeight); }

QSize StorageUsageBar::minimumSizeHint() const { return QSize(0, kBarHeight); }

void StorageUsageBar::paintEvent(QPaintEvent*)
{
    const int count = segmentCount();
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // There is one gap fewer than segments. A width of 333 with 56 segments leaves 333 - 165 =
    // 168, so 3 pixels each; a widget narrower than its gaps gets segments of width 0, not a
    // negative width.
    const qreal gaps = qreal(kSegmentGap) * (count - 1);
    const qreal segmentWidth = std::max<qreal>(0.0, (width() - gaps) / count);
    for (int i = 0; i < count; ++i) {
        const QRectF area(i * (segmentWidth + kSegmentGap), 0, segmentWidth, height());
        painter.setBrush(segmentColor(i));
        painter.drawRoundedRect(area, kSegmentRadius, kSegmentRadius);
    }
}

}  // namespace bn
