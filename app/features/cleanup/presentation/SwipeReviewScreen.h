#pragma once
// "Photo review": the scanned photos one card at a time. Dragging a card
// left (or the Left key) marks the photo for deletion, right (or the Right
// key) keeps it, a tap asks for its preview. "Review <n> selected" opens
// the marked photos (MarkedReviewScreen), from where they go only through
// the removal confirmation. The review belongs to the
// result it was opened on: a new scan makes it inactive. The card's
// animation runs on the app's injected clock and timer.
//
//   QWidget* page = makeSwipeReviewScreen(container, parent);
#include <QPointF>
#include <QWidget>
#include <optional>

#include "app/core/state/ProviderContainer.h"
#include "app/core/state/Subscription.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/services/LocalData.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace bn {

class ElidedLabel;
class PageBar;
class SwipeCardArea;

class SwipeReviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 220;
    static constexpr int kTickMs = 16;
    enum class Decision { Delete, Keep };

    SwipeReviewScreen(ProviderContainer& container, QWidget* parent = nullptr);

    const MediaItems& items() const { return items_; }
    int index() const { return index_; }
    const QStringList& marked() const { return marked_.items(); }
    double offset() const { return offset_; }
    bool isAnimating() const { return animating_; }
    bool isActive() const;
    // The stamp on the card now: "KEEP", "DELETE", "PROTECTED" or empty, and its opacity.
    QString stamp() const;
    double stampOpacity() const;

    SwipeCardArea* cardArea() const { return card_; }
    QLabel* positionLabel() const { return position_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* inactiveLabel() const { return inactive_; }
    QWidget* allReviewedPanel() const { return done_; }
    QToolButton* protectButton() const { return protect_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* keepButton() const { return keep_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* reviewButton() const { return review_; }

    void choose(Decision decision);
    void undo();
    // Opens the marked photos for a look before the removal confirmation.
    void reviewMarked();
    // Pointer handling of the card area (positions in its coordinates).
    void pointerDown(QPointF at);
    void pointerMove(QPointF at);
    void pointerUp(QPointF at);
    void pointerCancel();

Q_SIGNALS:
    void previewRequested(const bn::MediaItem& item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PageBar* makeTitleBar();
    QWidget* makeReviewPanel();  // the card, its name and the Delete and Keep choices
    void connectControls();
    void render();
    void reconcile(const ScanState& scan, const LocalData& local);
    void animateTo(double target, std::function<void()> whenDone = {});
    void tick();
    bool sameLineage(const ScanState& scan) const;
    bool canMarkCurrent(const LocalData& local) const;
    qint64 now() const;

    ProviderContainer& container_;
    ScanResultPtr source_;
    MediaItems items_;
    IdSet marked_;
    int index_ = 0;
    double offset_ = 0;
    std::optional<QPointF> dragStart_;
    bool animating_ = false;
    double from_ = 0;
    double to_ = 0;
    qint64 startedAt_ = 0;
    std::function<void()> whenDone_;
    quint64 animation_ = 0;  // tells a running animation's ticks apart from a later one's
    // The preview images of the current and next photo, kept loaded while shown.
    QStringList thumbKeys_;
    Subscription thumbs_[2];

    SwipeCardArea* card_;
    QLabel* position_;
    QToolButton* protect_;
    ElidedLabel* name_;
    QLabel* detail_;
    QLabel* inactive_;
    EmptyPanel* done_;
    QWidget* reviewing_;
    QPushButton* delete_;
    QPushButton* keep_;
    QPushButton* undo_;
    QPushButton* review_;
};

QWidget* makeSwipeReviewScreen(ProviderContainer& container, QWidget* parent);

}  // namespace bn
