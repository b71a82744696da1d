#pragma once
// "Photos of a person": pick a reference photo of the current scan and one
// face in it, search the scan's images for that face, tick possible matches
// and remove them through the removal confirmation. Nothing is ticked for
// the user. The screen keeps the face analyzer alive while it exists; when
// it goes, running work stops at its next step and the analyzer closes.
//
//   auto* screen = new PeopleScreen(container, parent);
//   screen->setPreviewOpener([](const MediaItem& item) { ... });   // default: matches open nothing
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/state/ProviderContainer.h"
#include "app/features/people/application/PeopleSearch.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace bn {

class CardListView;
class CardRowModel;

inline const QString kWholePhotoRemoval =
    QStringLiteral("Entire photos will be removed, including other people in them.");

class PeopleScreen : public QWidget {
    Q_OBJECT
public:
    explicit PeopleScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~PeopleScreen() override;

    // Called with a match whose thumbnail was clicked.
    void setPreviewOpener(std::function<void(const MediaItem&)> open) { openPreview_ = std::move(open); }

    PeopleSearch& search() const { return *search_; }
    QToolButton* infoButton() const { return info_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* reviewButton() const { return review_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* messageLabel() const { return message_; }
    CardListView* matchList() const { return list_; }
    CardRowModel* matchRows() const { return rows_; }

private:
    // The screen's parts.
    QScrollArea* makeBody();
    void makeProgressRow(QWidget* body);
    void connectActions();
    void choose();
    void render();
    void rebuildTop(const PeopleState& state);

    ProviderContainer& container_;
    std::unique_ptr<PeopleSearch> search_;
    std::function<void(const MediaItem&)> openPreview_;
    Subscription searchSub_;
    MediaItems shown_;
    std::optional<QByteArray> shownFace_;  // the face the top card shows; none: the empty panel
    bool rendering_ = false;
    std::optional<QString> unavailableReason_;  // the analyzer's: this device cannot match faces

    QToolButton* info_;
    QVBoxLayout* topSlot_;
    QWidget* top_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* find_;
    QWidget* progressRow_;
    QProgressBar* progress_;
    QLabel* progressText_;
    QPushButton* stop_;
    QLabel* message_;
    QLabel* unavailable_;
    CardRowModel* rows_;
    CardListView* list_;
    QWidget* bottomBar_;
    QPushButton* review_;
};

}  // namespace bn
