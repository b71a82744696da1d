/*
 * Shows the mail controller's state and sends the user's actions back to that controller. The
 * widgets are built once in the constructor; each new state is stored in state_ and written into
 * them by render(). The ticks are the exception: they live here in selected_, not in the
 * controller. A tick runs from the card delegate through the model to toggle(), which updates
 * selected_ and renders, and the model then receives the new set. review() takes the ticked ids
 * through the confirmation dialog to the controller's trash().
 */
#include "app/features/mail/presentation/MailScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/FilterBar.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/features/mail/application/MailController.h"
#include "app/features/mail/application/MailServices.h"
#include "app/features/mail/presentation/MailCardDelegate.h"
#include "app/features/mail/presentation/MailListModel.h"
#include "app/features/mail/presentation/MailMoveDialog.h"

namespace bn {

namespace {

// The blank line in the middle splits the text into two paragraphs in the information sheet.
const QString kAbout = QStringLiteral(
    "Gmail connects directly to Google. BrightNook reads message headers, dates, labels, and estimated sizes. It does "
    "not download message bodies or attachments, send mail, or permanently delete messages.\n\nStarred mail and "
    "drafts are excluded. Trash can be undone here during the current session, or restored in Gmail before Google "
    "removes it. Mail storage belongs to your Google Account, not your phone.");

// A range from 0 to 0 makes Qt show a moving bar without a percentage. It starts hidden, and
// render() shows it while the state is busy.
QProgressBar* makeBusyBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->hide();
    return bar;
}

QLabel* makeMessageLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("mail-message"));
    label->setWordWrap(true);
    // QLabel would otherwise guess the format, and a message that happens to contain tags would be
    // shown as rich text.
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, TextStyle::BodyMedium, AppTheme::colors().onSurface);
    label->hide();
    return label;
}

}  // namespace

MailScreen::MailScreen(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent),
      container_(container),
      options_(std::move(options))
{
    setObjectName(QStringLiteral("mail-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTitleBar());
    // A stacked widget shows the first page it is given, so the unavailable panel is the current
    // one until render() picks a body.
    bodies_ = new QStackedWidget(this);
    bodies_->addWidget(buildUnavailable());
    bodies_->addWidget(buildList());
    column->addWidget(bodies_, 1);

    // render() dereferences state_, and the configuration watch below calls it without setting
    // state_, so the state is read before either watch is registered.
    state_ = container_.read(mailControllerProvider);
    container_.watch(mailControllerProvider, this, [this](const std::shared_ptr<const MailState>& state) {
        state_ = state;
        render();
    });
    // The screen follows the configuration too (the controller is rebuilt with it).
    container_.watch(gmailConfigurationProvider, this, [this](const GmailConfiguration&) { render(); });
}

MailScreen::~MailScreen() = default;

QWidget* MailScreen::buildTitleBar()
{
    auto* bar = new QWidget(this);
    setStyleKind(bar, StyleKind::AppBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    // Without a close function the bar has no back button, so the handler can call it unchecked.
    if (options_.close) {
        auto* back = makeBackButton(bar);
        connect(back, &QToolButton::clicked, this, [this] { options_.close(); });
        row->addWidget(back);
    }
    auto* title = new QLabel(QStringLiteral("Gmail"), bar);
    applyTextStyle(title, TextStyle::TitleLarge, AppTheme::colors().onSurface);
    row->addWidget(title, 1);
    info_ = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("About Gmail cleanup"), bar);
    connect(info_, &QToolButton::clicked, this, &MailScreen::showInformation);
    row->addWidget(info_);
    menu_ = makeIconButton(QStringLiteral("expand_more"), QStringLiteral("More"), bar);
    menu_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menu_);
    // This local hides QObject::disconnect() for the rest of the method.
    QAction* disconnect = menu->addAction(QStringLiteral("Disconnect Gmail"));
    disconnect->setData(QStringLiteral("disconnect"));
    connect(disconnect, &QAction::triggered, this,
            [this] { container_.notifier(mailControllerProvider)->disconnect(); });
    menu_->setMenu(menu);
    row->addWidget(menu_);
    return bar;
}

QWidget* MailScreen::buildUnavailable()
{
    unavailableBody_ = new QWidget(this);
    auto* column = new QVBoxLayout(unavailableBody_);
    column->setContentsMargins(24, 24, 24, 32);
    column->setSpacing(16);
    unavailableProgress_ = makeBusyBar(unavailableBody_);
    column->addWidget(unavailableProgress_);
    backToCleanup_ = makeTextButton(QStringLiteral("Back to cleanup"));
    // Unlike the back button, this one exists even when the screen cannot close, so the handler
    // checks first and a click then does nothing.
    connect(backToCleanup_, &QPushButton::clicked, this, [this] {
        if (options_.close)
            options_.close();
    });
    unavailable_ =
        new EmptyPanel(QStringLiteral("mail_outline"), QStringLiteral("Mail isn\u2019t available yet"),
                       QStringLiteral("Continue with photos and contacts."), backToCleanup_, unavailableBody_);
    column->addWidget(unavailable_);
    unavailableMessage_ = makeMessageLabel(unavailableBody_);
    column->addWidget(unavailableMessage_);
    column->addStretch();
    return unavailableBody_;
}

// Creates the list body from top to bottom in the order it is shown. Texts, visibility and enabled
// states that depend on the mail are left to render().
QWidget* MailScreen::buildList()
{
    const auto& colors = AppTheme::colors();
    listBody_ = new QWidget(this);
    auto* column = new QVBoxLayout(listBody_);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);

    account_ = new QLabel(listBody_);
    account_->setTextFormat(Qt::PlainText);
    applyTextStyle(account_, TextStyle::BodySmall, colors.onSurfaceVariant);
    column->addWidget(account_);

    search_ = new QLineEdit(listBody_);
    search_->setPlaceholderText(QStringLiteral("Search mail"));
    search_->setClearButtonEnabled(true);
    // Searches on Enter, not on each keystroke. The request names the search text alone, just as
    // the chips name only the filter and "Load more" only its flag.
    connect(search_, &QLineEdit::returnPressed, this,
            [this] { container_.notifier(mailControllerProvider)->load({.search = search_->text()}); });
    column->addWidget(search_);

    // The same chips go into two lists: chipViews for the strip and chips_ for render(), which
    // pairs chip i with kMailFilters[i]. Both therefore have to follow the order of kMailFilters.
    QList<QWidget*> chipViews;
    for (const MailFilter filter : kMailFilters) {
        auto* chip = makeChip(mailFilterLabel(filter));
        connect(chip, &QPushButton::clicked, this, [this, filter] {
            container_.notifier(mailControllerProvider)->load({.filter = filter});
            render();  // the chip shows the controller's filter, not its own click
        });
        chips_.append(chip);
        chipViews.append(chip);
    }
    column->addWidget(new FilterStrip(chipViews, listBody_));

    progress_ = makeBusyBar(listBody_);
    column->addWidget(progress_);
    message_ = makeMessageLabel(listBody_);
    column->addWidget(message_);
    undo_ = makeTextButton(QStringLiteral("Undo move"), listBody_);
    connect(undo_, &QPushButton::clicked, this, [this] { container_.notifier(mailControllerProvider)->undo(); });
    column->addWidget(undo_, 0, Qt::AlignLeft);

    auto* countRow = new QHBoxLayout;
    count_ = new QLabel(listBody_);
    applyTextStyle(count_, TextStyle::TitleSmall, colors.onSurface);
    countRow->addWidget(count_, 1);
    refresh_ = makeIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh mail"), listBody_);
    connect(refresh_, &QToolButton::clicked, this, [this] { container_.notifier(mailControllerProvider)->load(); });
    countRow->addWidget(refresh_);
    column->addLayout(countRow);
    noMail_ = new QLabel(QStringLiteral("No matching mail."), listBody_);
    applyTextStyle(noMail_, TextStyle::BodyMedium, colors.onSurfaceVariant);
    column->addWidget(noMail_);

    model_ = new MailListModel(this);
    model_->setToggleAction([this](const QString& id, bool on) { toggle(id, on); });
    list_ = new QListView(listBody_);
    list_->setObjectName(QStringLiteral("mail-list"));
    list_->setModel(model_);
    // The view does not take ownership of a delegate, so the list is made its parent.
    list_->setItemDelegate(new MailCardDelegate(list_));
    // Card heights depend on how the text wraps, so the rows have to be laid out again when the
    // list changes width.
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Qt's own selection stays off, because the ticked mail is tracked by id in selected_.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Ticking opens no editor; the delegate handles it in editorEvent().
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAccessibleName(QStringLiteral("Mail"));
    column->addWidget(list_, 1);

    loadMore_ = makeTextButton(QStringLiteral("Load more"), listBody_);
    connect(loadMore_, &QPushButton::clicked, this,
            [this] { container_.notifier(mailControllerProvider)->load({.more = true}); });
    column->addWidget(loadMore_, 0, Qt::AlignHCenter);

    // The label stays empty until render() fills in the number of ticks.
    review_ = makeFilledButton(QString(), listBody_);
    connect(review_, &QPushButton::clicked, this, &MailScreen::review);
    column->addWidget(review_);
    return listBody_;
}

// Uses the same account test as render(), so the label belongs to the body on show. A null state_
// counts as not connected.
QLabel* MailScreen::messageLabel() const { return state_ && state_->account ? message_ : unavailableMessage_; }

QProgressBar* MailScreen::progressBar() const { return state_ && state_->account ? progress_ : unavailableProgress_; }

// Brings every widget in line with state_ and selected_. It runs after a state or configuration
// change and after local changes to the ticks, so it must be harmless to repeat. Ticks are pruned
// first, because the model and the review button below use them: with a, b and c ticked and a new
// list without b, the button reads "Review 2 selected".
void MailScreen::render()
{
    const MailState& state = *state_;
    // Ticks of mail that is no longer listed go.
    for (auto it = selected_.begin(); it != selected_.end();) {
        // erase() already returns the next position, so the iterator moves on by itself only when
        // the tick stays.
        if (state.item(*it))
            ++it;
        else
            it = selected_.erase(it);
    }
    const bool connected = state.account.has_value();
    const QString message = state.message.value_or(QString());
    menu_->setVisible(connected);
    menu_->setEnabled(!state.busy);
    bodies_->setCurrentWidget(connected ? listBody_ : unavailableBody_);
    if (!connected) {
        unavailableProgress_->setVisible(state.busy);
        unavailableMessage_->setText(message);
        unavailableMessage_->setVisible(!message.isEmpty());
        // The list body is hidden from here on, and its widgets keep their last values until an
        // account is there again.
        return;
    }

    account_->setText(*state.account);
    // The field is filled from the state once, on the first render with an account. Later renders
    // leave it alone, so half-typed text survives state changes and ticks.
    if (!searchFilled_) {
        search_->setText(state.search);
        searchFilled_ = true;
    }
    search_->setEnabled(!state.busy);
    for (int i = 0; i < chips_.size(); ++i) {
        // Keeps setChecked() from emitting toggled while the chip is matched to the state.
        const QSignalBlocker quiet(chips_[i]);
        chips_[i]->setChecked(kMailFilters[std::size_t(i)] == state.filter);
        chips_[i]->setEnabled(!state.busy);
    }
    progress_->setVisible(state.busy);
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    undo_->setVisible(!state.undo.empty());
    undo_->setEnabled(!state.busy);
    count_->setText(QStringLiteral("%1 messages").arg(state.items.size()));
    refresh_->setEnabled(!state.busy);
    // An empty list says nothing while a load is still running, so the note waits until the state
    // is no longer busy.
    noMail_->setVisible(state.items.empty() && !state.busy);
    // Ticks and the busy flag go to the model with the items, so boxes and rows change in the same
    // step.
    model_->setContent(state.items, selected_, state.busy);
    list_->setVisible(!state.items.empty());
    loadMore_->setVisible(state.next.has_value());
    loadMore_->setEnabled(!state.busy);
    review_->setVisible(!selected_.isEmpty());
    review_->setText(QStringLiteral("Review %1 selected").arg(selected_.size()));
    review_->setEnabled(!state.busy);
}

// Adds a tick only below the limit: with 99 ticked the next one makes 100, and one more is
// ignored. Removing works at the limit too. Either way render() hands the model the set as it now
// stands, so a refused box stays unticked.
void MailScreen::toggle(const QString& id, bool on)
{
    if (state_->busy)
        return;
    if (on && selected_.size() < kMaxSelection)
        selected_.insert(id);
    else if (!on)
        selected_.remove(id);
    render();
}

void MailScreen::review()
{
    if (selected_.isEmpty() || state_->busy)
        return;
    // A copy, so the mail that is moved matches the count in the dialog even if a render drops
    // ticks while it is open.
    const QSet<QString> ids = selected_;
    // The dialog's answer and the end of the move both come later, when the screen may be gone;
    // the guarded pointer is null by then.
    QPointer<MailScreen> self(this);
    confirmMailMove(this, int(ids.size()), [self, ids](bool confirmed) {
        // A screen that is hidden when the answer comes starts no move, even if the user
        // confirmed.
        if (!confirmed || !self || !self->isVisible())
            return;
        const std::set<QString> chosen(ids.begin(), ids.end());
        // Runs when the move has ended and clears the ticks whatever the result was, as long as
        // the screen is still visible.
        self->container_.notifier(mailControllerProvider)->trash(chosen).then([self](const Result<void>&) {
            if (!self || !self->isVisible())
                return;
            self->selected_.clear();
            // The ticks are not part of the controller's state, so clearing them needs a render of
            // its own.
            self->render();
        });
    });
}

void MailScreen::showInformation()
{
    // The label is made anew on each call, so it takes the theme colour in force at that moment.
    auto* body = new QLabel(kAbout);
    body->setWordWrap(true);
    applyTextStyle(body, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    showInformationSheet(this, QStringLiteral("Gmail cleanup"), body);
}

}  // namespace bn
