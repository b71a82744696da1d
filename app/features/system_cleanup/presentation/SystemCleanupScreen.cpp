/*
 * Builds the page from a table of cards and ties each row's click to run(), which picks one of two
 * paths. Downloads, Apps and Build caches go through the callbacks in routes_ to other pages;
 * Trash and System storage go to the host through the gateway. The host's answer arrives later, so
 * its handler works on captured copies and checks that the screen is still there before it shows a
 * message.
 */
#include "app/features/system_cleanup/presentation/SystemCleanupScreen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/core/platform/Platform.h"
#include "app/core/widgets/AppSpace.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/system_cleanup/application/SystemCleanupServices.h"
#include "app/features/system_cleanup/presentation/ActionCardGrid.h"
#include "app/services/Clocks.h"
#include "base/Logging.h"
#include "protocol/SystemMethods.h"

namespace bn {

namespace {

constexpr int kFailedOpenMs = 4000;
// Long enough to read the names of the tools to install.
constexpr int kWhatToInstallMs = 10000;

// The subtitle is a QString because the Trash card's text is joined at run time; the icon and
// title are literals read as Latin-1.
struct ActionCard {
    SystemCleanupScreen::Action action;
    const char* icon;
    const char* title;
    QString subtitle;
};

std::vector<ActionCard> actionCards()
{
    using Action = SystemCleanupScreen::Action;
    // Keep this order the same as the Action enum's: row() uses the enum value as the index of the
    // card. Trash is value 3 and so must be the fourth entry.
    return {
        {Action::Downloads, "download_outlined", "Downloads", QStringLiteral("Review and move files to Trash")},
        {Action::Apps, "apps_outlined", "Apps", QStringLiteral("Sizes and last-opened history")},
        {Action::BuildCaches, "construction_outlined", "Build caches", QStringLiteral("Xcode, Gradle and Flutter")},
        {Action::Trash, "delete_outline", "Trash",
         QStringLiteral("Review or restore items in ") + desktopFileManager()},
        {Action::SystemStorage, "storage_outlined", "System storage", QStringLiteral("Open the storage tool")},
    };
}

}  // namespace

SystemCleanupScreen::SystemCleanupScreen(ProviderContainer& container, SystemCleanupRoutes routes, QWidget* parent)
    : QWidget(parent),
      container_(container),
      routes_(std::move(routes))
{
    setObjectName(QStringLiteral("system-cleanup-screen"));
    bar_ = new PageBar(QStringLiteral("More cleanup"), this);
    content_ = new PageContent(this);
    content_->setMaxWidth(AppSpace::kWideContentMaxWidth);
    content_->columnLayout()->setSpacing(24);
    header_ = new ProductHeader(QStringLiteral("A little more room"),
                                QStringLiteral("Your cleanup, beyond the usual places."), nullptr, content_->column());
    grid_ = new ActionCardGrid(content_->column());
    for (const ActionCard& card : actionCards()) {
        ListRow* row = grid_->addAction(QString::fromLatin1(card.icon), QString::fromLatin1(card.title), card.subtitle);
        // The action is captured by value because the card belongs to a temporary list that is
        // gone after the loop. Passing this as the context ends the connection with the screen.
        connect(row, &ListRow::clicked, this, [this, action = card.action] { run(action); });
    }
    content_->addWidget(header_);
    content_->addWidget(grid_);
    content_->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(content_, 1);
}

// Used when the call itself failed, whichever tool was asked for; the two messages below belong to
// a reply of false.
QString SystemCleanupScreen::failedOpenMessage()
{
    return QStringLiteral("Could not open this location. Open your file manager or system settings to continue.");
}

QString SystemCleanupScreen::noStorageToolMessage()
{
    return QStringLiteral(
        "No storage tool could be opened. Install Disk Usage Analyzer (baobab), Filelight or GNOME Disks, then try "
        "again.");
}

QString SystemCleanupScreen::noTrashOpenerMessage()
{
    return QStringLiteral(
        "The Trash could not be opened: no file manager answered and the gio tool is missing or failed. Install a "
        "file manager such as Files, Dolphin or Thunar, then try again.");
}

// Action::Apps has the value 1 and gives the second row added. This holds while actionCards()
// lists its entries in enum order.
ListRow* SystemCleanupScreen::row(Action action) const { return grid_->rows().at(std::size_t(action)); }

void SystemCleanupScreen::openLibraryReview(const QString& review)
{
    if (!routes_.libraryReview)
        return;
    // The lambda refers to this call's own parameter, so it must run before pushClosablePage
    // returns and must not be stored.
    pushClosablePage(
        this, [&](std::function<void()> back) { return routes_.libraryReview(review, std::move(back), nullptr); });
}

void SystemCleanupScreen::run(Action action)
{
    switch (action) {
    case Action::Downloads:
        return openLibraryReview(library_review::downloads);
    case Action::Apps:
        return openLibraryReview(library_review::apps);
    case Action::BuildCaches:
        // This route wins when both are set; buildCachesPage is tried only when it is empty.
        if (routes_.showBuildCaches) {
            // The shell's destination shows the same app-wide controller; no second page.
            const std::function<void()> show = routes_.showBuildCaches;
            // Closing the page may destroy this screen and routes_ with it, so the callback is run
            // from the local copy.
            closePageOf(this);
            show();
            return;
        }
        if (routes_.buildCachesPage)
            pushClosablePage(this, routes_.buildCachesPage);
        return;
    case Action::Trash:
        return openTool(protocol::system_tool::trash);
    case Action::SystemStorage:
        return openTool(protocol::system_tool::storage);
    }
}

void SystemCleanupScreen::openTool(const std::string& tool)
{
    // Read now and captured by value, since the reply may come after the screen, and its
    // container_ member, are gone.
    const OneShotTimer timer = container_.read(oneShotTimerProvider);
    container_.read(systemCleanupGatewayProvider)
        ->open(tool)
        .then([screen = QPointer<SystemCleanupScreen>(this), tool, timer](const Result<bool>& opened) {
            // There are two levels here: opened tells whether the call gave a usable reply,
            // *opened what the reply was. Only a reply of true ends here without a message.
            if (opened && *opened)
                return;
            // Logged before the visibility test, so an error is recorded even when the user has
            // left the page. A plain false is not logged.
            if (!opened)
                qCWarning(lcApp).noquote()
                    << "Could not open" << QString::fromStdString(tool) + QLatin1Char(':') << opened.error().message;
            // The QPointer is null once the screen is deleted; a screen that exists but is hidden
            // shows no message either.
            if (!screen || !screen->isVisible())
                return;
            // The host answers false for storage when none of the tools it
            // knows is installed (or the one found would not start), for the
            // Trash when neither a file manager nor gio opened it.
            if (opened && tool == protocol::system_tool::storage)
                showSnackbar(screen, noStorageToolMessage(), timer, kWhatToInstallMs);
            else if (opened && tool == protocol::system_tool::trash)
                showSnackbar(screen, noTrashOpenerMessage(), timer, kWhatToInstallMs);
            else
                showSnackbar(screen, failedOpenMessage(), timer, kFailedOpenMs);
        });
}

}  // namespace bn
