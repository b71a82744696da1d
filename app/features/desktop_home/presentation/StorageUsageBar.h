#pragma once
// The used-space bar of the storage panel: a row of segments, segment i of n
// filled with the primary colour when the used fraction f is known and
// i / n < f, else in the low surface colour. Colour changes fade over 250 ms.
// Its accessible name reads "<percent> percent used" or "Storage not measured".
#include <QColor>
#include <QWidget>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace bn {

class StorageUsageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 250;

    explicit StorageUsageBar(QWidget* parent = nullptr);

    void setUsedFraction(std::optional<double> fraction);
    std::optional<double> usedFraction() const { return fraction_; }
    // A new count takes its colours at once, without fading.
    void setSegmentCount(int count);
    int segmentCount() const { return int(segments_.size()); }

    // Whether segment `index` is (or is fading to) the filled colour.
    bool isSegmentFilled(int index) const;
    // The colour segment `index` is drawn with now.
    QColor segmentColor(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Segment {
        QColor from;
        QColor to;
    };
    // True when segment i of n counts as used for fraction f.
    static bool filled(int index, int count, std::optional<double> fraction);
    QColor targetColor(int index) const;
    void retarget(bool animate);

    std::optional<double> fraction_;
    std::vector<Segment> segments_;
    QVariantAnimation* animation_;
    qreal progress_ = 1.0;
};

// "50 percent used" (the fraction times 100, halves rounded away from zero),
// or "Storage not measured" when the fraction is unknown.
QString usedFractionDescription(std::optional<double> fraction);

}  // namespace bn
