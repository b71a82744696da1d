/*
 * Shows either a panel that asks for access or the searchable, filtered contact list, depending on
 * the controller's state. User actions go to the controller as refresh(), scan() or open(), and
 * state changes come back through the watch to render(), which updates the widgets. The search
 * text and the filter live in the screen itself, so changing them calls render() directly with the
 * controller's current state. The builder methods must run before the watch starts, since render()
 * uses what they create.
 */
#include "app/features/contacts/presentation/ContactsScreen.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/FilterBar.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/features/contacts/application/ContactsServices.h"
#include "app/features/contacts/presentation/ContactListModel.h"
#include "app/features/contacts/presentation/ContactRowDelegate.h"
#include "app/features/contacts/presentation/ContactsConsentDialog.h"
#include "protocol/ContactsMethods.h"

namespace bn {

namespace {

// Must keep the order of the enumerators: chips_[i] is wired to kFilters[i], while chip() finds a
// button by the enum's value. Swapping two entries would put the label and check mark of one
// filter on the button that sets another.
constexpr ContactFilter kFilters[] = {ContactFilter::Duplicates, ContactFilter::Incomplete, ContactFilter::All};

}  // namespace

ContactsScreen::ContactsScreen(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent),
      controller_(container.notifier(contactsControllerProvider)),
      openSettings_(container.read(openAppSettingsProvider))
{
    setObjectName(QStringLiteral("contacts-screen"));
    QHBoxLayout* bar = makeTitleBar(options.onBack);
    makeListPage();
    makeAccessPanel();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(bar);
    page->addWidget(listPage_, 1);
    page->addWidget(access_, 1);

    container.watch(contactsControllerProvider, this, [this](const auto& state) { render(state); });

    // After the first frame, while still shown; then on every return to the foreground.
    QTimer::singleShot(0, this, [this] {
        // The page may have been hidden between construction and this turn of the event loop.
        if (isVisible())
            controller_->refresh();
    });
    // Access may have been changed in the system settings meanwhile, so the state is refreshed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            controller_->refresh();
    });
}

QHBoxLayout* ContactsScreen::makeTitleBar(const std::function<void()>& onBack)
{
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    if (onBack) {
        auto* back = makeBackButton();
        back->setObjectName(QStringLiteral("back-button"));
        // The handler keeps its own copy of onBack, because the constructor's Options are gone by
        // the time of a click.
        connect(back, &QToolButton::clicked, this, [onBack] { onBack(); });
        bar->addWidget(back);
    }
    auto* title = new QLabel(QStringLiteral("Contacts"));
    applyTextStyle(title, TextStyle::TitleLarge, AppTheme::colors().onSurface);
    bar->addWidget(title, 1);
    info_ = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("About contact cleanup"));
    info_->setObjectName(QStringLiteral("info-button"));
    connect(info_, &QToolButton::clicked, this, &ContactsScreen::showInformation);
    refresh_ = makeIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh contacts"));
    refresh_->setObjectName(QStringLiteral("refresh-button"));
    connect(refresh_, &QToolButton::clicked, this, [this] { controller_->refresh(); });
    bar->addWidget(info_);
    bar->addWidget(refresh_);
    return bar;
}

void ContactsScreen::makeListPage()
{
    listPage_ = new QWidget;
    auto* column = new QVBoxLayout(listPage_);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    makeFilters(column);
    model_ = new ContactListModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("contacts-list"));
    list_->setModel(model_);
    list_->setItemDelegate(new ContactRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Headers and cards differ in height; uniform sizes would give all rows the first one's.
    list_->setUniformItemSizes(false);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->viewport()->setAutoFillBackground(false);
    connect(list_, &QListView::clicked, this, &ContactsScreen::openRow);
    // Lets the keyboard open the current row too.
    connect(list_, &QListView::activated, this, &ContactsScreen::openRow);
    column->addWidget(list_, 1);
}

void ContactsScreen::makeFilters(QVBoxLayout* column)
{
    const auto& colors = AppTheme::colors();
    progress_ = new QProgressBar;
    // A range of 0 to 0 makes Qt show a busy indicator instead of a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    column->addWidget(progress_);
    limited_ = new QLabel(QStringLiteral("Selected contacts only"));
    applyTextStyle(limited_, TextStyle::BodyMedium, colors.onSurfaceVariant);
    column->addWidget(limited_);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("contacts-search"));
    search_->setPlaceholderText(QStringLiteral("Search contacts"));
    search_->addAction(appQIcon(QStringLiteral("search"), colors.onSurfaceVariant), QLineEdit::LeadingPosition);
    // Typing filters the state already held; no new scan is started.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        render(controller_->state());
    });
    column->addWidget(search_);
    QList<QWidget*> chipViews;
    for (int i = 0; i < 3; ++i) {
        chips_[i] = makeChip(QString());
        chips_[i]->setCheckable(true);
        // A click toggles the chip by itself, so clicking the active one would uncheck it; the
        // render() in setFilter() sets all three again from filter_. It uses setChecked(), which
        // does not emit clicked, so no loop starts.
        connect(chips_[i], &QPushButton::clicked, this, [this, i] { setFilter(kFilters[i]); });
        chipViews.append(chips_[i]);
    }
    column->addWidget(new FilterStrip(chipViews));
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("contacts-message"));
    message_->setWordWrap(true);
    applyTextStyle(message_, TextStyle::BodyMedium, colors.error);
    column->addWidget(message_);
    empty_ = new EmptyPanel(QStringLiteral("check_circle_outline"), QString(), QString());
    column->addWidget(empty_);
}

void ContactsScreen::makeAccessPanel()
{
    accessButton_ = makeFilledButton(QString());
    accessButton_->setObjectName(QStringLiteral("contacts-access-button"));
    connect(accessButton_, &QPushButton::clicked, this, [this] {
        // The current access decides at each click: denied opens the settings, where the user can
        // grant it, and anything else leads to the consent dialog.
        if (controller_->state()->access == QLatin1String(protocol::contacts_access::denied)) {
            if (openSettings_)
                openSettings_();
        } else {
            allow();
        }
    });
    access_ = new EmptyPanel(QStringLiteral("contacts_outlined"), QString(), QString(), accessButton_);
}

QPushButton* ContactsScreen::chip(ContactFilter filter) const { return chips_[static_cast<int>(filter)]; }

void ContactsScreen::setFilter(ContactFilter filter)
{
    filter_ = filter;
    render(controller_->state());
}

void ContactsScreen::allow()
{
    // A further click while the question is open must not add a second dialog.
    if (consent_)
        return;
    consent_ = new ContactsConsentDialog(this);
    consent_->setAttribute(Qt::WA_DeleteOnClose);
    consent_->setWindowModality(Qt::WindowModal);
    // open() does not block, so the answer arrives here. Only "Continue" on a screen still visible
    // starts a scan, and its true lets the host ask the system for permission.
    connect(consent_, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted && isVisible())
            controller_->scan(true);
    });
    consent_->open();
}

void ContactsScreen::showInformation()
{
    auto* body =
        new QLabel(QStringLiteral("Matches share a phone number or email. Different people can share "
                                  "details; nothing is merged automatically. Changes in Contacts may sync "
                                  "to connected accounts."));
    body->setWordWrap(true);
    applyTextStyle(body, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    showInformationSheet(this, QStringLiteral("Contact review"), body);
}

void ContactsScreen::openRow(const QModelIndex& index)
{
    if (controller_->state()->busy || !index.isValid())
        return;
    const QString id = index.data(ContactListModel::IdRole).toString();
    // Headers have no id to open. An index past the end yields an empty value, which reads as 0,
    // the value of Header, and so opens nothing either.
    if (index.data(ContactListModel::KindRole).toInt() == static_cast<int>(ContactRow::Kind::Contact))
        controller_->open(id);
}

void ContactsScreen::render(const std::shared_ptr<const ContactsState>& statePtr)
{
    const ContactsState& state = *statePtr;
    // Runs once, on the first state with access and no work going on, so later refreshes leave the
    // user's filter alone. Without duplicate groups the screen then starts on incomplete contacts
    // or on all.
    if (!filterChosen_ && state.allowed() && !state.busy) {
        filterChosen_ = true;
        filter_ = startingContactFilter(filter_, state);
    }
    refresh_->setEnabled(!state.busy);

    // While busy the list page is shown even without access, because the progress bar lives there.
    const bool showList = state.allowed() || state.busy;
    listPage_->setVisible(showList);
    access_->setVisible(!showList);
    if (!showList) {
        const bool denied = state.access == QLatin1String(protocol::contacts_access::denied);
        // A message takes the place of both standard texts, while the button below follows the
        // access alone.
        access_->titleLabel()->setText(state.message ? QStringLiteral("Contacts unavailable")
                                                     : QStringLiteral("Organize your contacts"));
        access_->messageLabel()->setText(state.message ? *state.message
                                         : denied      ? QStringLiteral("Allow access in Settings.")
                                                       : QStringLiteral("Find duplicates and missing details."));
        accessButton_->setText(denied ? QStringLiteral("Open settings") : QStringLiteral("Allow contacts"));
        // Only unsupported turns the button off; with any other access a click has something to
        // do.
        accessButton_->setEnabled(denied || state.access != QLatin1String(protocol::contacts_access::unsupported));
        // Keeps rows of an earlier state from staying in the hidden list.
        model_->setRows({});
        return;
    }

    progress_->setVisible(state.busy);
    limited_->setVisible(state.access == QLatin1String(protocol::contacts_access::limited));
    for (const ContactFilter filter : kFilters) {
        chip(filter)->setText(contactFilterLabel(filter, state));
        chip(filter)->setChecked(filter == filter_);
    }
    message_->setVisible(state.message.has_value());
    message_->setText(state.message.value_or(QString()));

    auto rows = contactRows(state, filter_, query_);
    // Must be read before rows is moved into the model. No rows while busy shows neither the list
    // nor the empty panel, so "All clear" does not appear before the work is done.
    const bool none = rows.empty();
    empty_->setVisible(none && !state.busy);
    if (none && !state.busy) {
        empty_->titleLabel()->setText(query_.isEmpty() ? QStringLiteral("All clear") : QStringLiteral("No matches"));
        empty_->messageLabel()->setText(query_.isEmpty() ? QStringLiteral("No contacts to review.")
                                                         : QStringLiteral("Try another search."));
    }
    list_->setVisible(!none);
    model_->setRows(std::move(rows));
}

}  // namespace bn
