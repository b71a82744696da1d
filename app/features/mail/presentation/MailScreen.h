#pragma once
// The "Gmail" screen: without a connected account, the panel that says mail
// is not available; with one, the search, the filter chips, the list of mail
// with checkboxes (at most 100 ticked), "Load more", "Undo move", the review
// button that confirms and moves the ticked mail to the Trash, and
// "Disconnect Gmail". Opening it loads nothing.
//
//   auto* screen = new MailScreen(container, {.close = [stack] { stack->pop(); }});
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/mail/application/MailState.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace bn {

class EmptyPanel;
class MailListModel;

class MailScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSelection = 100;

    struct Options {
        std::function<void()> close;  // closes the screen; empty when it cannot
    };

    MailScreen(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);
    ~MailScreen() override;

    const QSet<QString>& selected() const { return selected_; }

    // For tests and the window.
    QToolButton* infoButton() const { return info_; }
    QToolButton* menuButton() const { return menu_; }
    EmptyPanel* unavailablePanel() const { return unavailable_; }
    QPushButton* backToCleanupButton() const { return backToCleanup_; }
    QLineEdit* searchField() const { return search_; }
    QList<QPushButton*> filterChips() const { return chips_; }
    QLabel* messageLabel() const;
    QLabel* countLabel() const { return count_; }
    QToolButton* refreshButton() const { return refresh_; }
    QLabel* noMailLabel() const { return noMail_; }
    QPushButton* undoButton() const { return undo_; }
    QListView* listView() const { return list_; }
    MailListModel* listModel() const { return model_; }
    QPushButton* loadMoreButton() const { return loadMore_; }
    QPushButton* reviewButton() const { return review_; }
    QProgressBar* progressBar() const;

    // "Review <n> selected": confirm, then move the ticked mail.
    void review();
    void showInformation();

private:
    QWidget* buildTitleBar();
    QWidget* buildUnavailable();
    QWidget* buildList();
    void render();
    void toggle(const QString& id, bool on);

    ProviderContainer& container_;
    Options options_;
    std::shared_ptr<const MailState> state_;
    QSet<QString> selected_;  // the ticked message ids
    bool searchFilled_ = false;

    QToolButton* info_ = nullptr;
    QToolButton* menu_ = nullptr;
    QStackedWidget* bodies_ = nullptr;
    // Without an account.
    QWidget* unavailableBody_ = nullptr;
    QProgressBar* unavailableProgress_ = nullptr;
    EmptyPanel* unavailable_ = nullptr;
    QPushButton* backToCleanup_ = nullptr;
    QLabel* unavailableMessage_ = nullptr;
    // With an account.
    QWidget* listBody_ = nullptr;
    QLabel* account_ = nullptr;
    QLineEdit* search_ = nullptr;
    QList<QPushButton*> chips_;
    QProgressBar* progress_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* undo_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QLabel* noMail_ = nullptr;
    QListView* list_ = nullptr;
    MailListModel* model_ = nullptr;
    QPushButton* loadMore_ = nullptr;
    QPushButton* review_ = nullptr;
};

}  // namespace bn
