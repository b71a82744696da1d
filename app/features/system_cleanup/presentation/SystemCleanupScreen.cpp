#include "app/features/system_cleanup/presentation/SystemCleanupScreen.h"

#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "app/core/platform/Platform.h"
#include "app/core/widgets/AppSpace.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/desktop/presentation/BuildCachesScreen.h"
#include "app/features/desktop/presentation/library/DesktopLibraryScreen.h"
#include "app/features/system_cleanup/application/SystemCleanupServices.h"
#include "app/features/system_cleanup/presentation/ActionCardGrid.h"
#include "app/services/Clocks.h"
#include "base/Logging.h"
#include "protocol/SystemMethods.h"

namespace bn {

namespace {

constexpr int kFailedOpenMs = 4000;

struct ActionCard {
    SystemCleanupScreen::Action action;
    const char* icon;
    const char* title;
    QString subtitle;
};

std::vector<ActionCard> actionCards()
{
    using Action = SystemCleanupScreen::Action;
    return {
        {Action::Downloads, "download_outlined", "Downloads", QStringLiteral("Review and move files to Trash")},
        {Action::Apps, "apps_outlined", "Apps", QStringLiteral("Sizes and last-opened history")},
        {Action::BuildCaches, "construction_outlined", "Build caches", QStringLiteral("Xcode, Gradle and Flutter")},
        {Action::Trash, "delete_outline", "Trash",
         QStringLiteral("Review or restore items in ") + desktopFileManager()},
        {Action::SystemStorage, "storage_outlined", "System storage", QStringLiteral("Open the storage tool")},
    };
}

// Pushes `page` over `context`; `makePage` gets the action that closes it.
template <class MakePage>
void pushClosable(QWidget* context, MakePage makePage)
{
    auto shown = std::make_shared<QPointer<QWidget>>();
    QWidget* page = makePage([shown] {
        if (*shown)
            closePageOf(*shown);
    });
    *shown = page;
    pushPage(context, page);
}

void pushLibraryReview(QWidget* context, ProviderContainer& container, DesktopLibraryCategory category,
                       bool downloadsOnly)
{
    pushClosable(context, [&](std::function<void()> back) {
        return new DesktopLibraryScreen(container, {category, downloadsOnly, std::move(back)});
    });
}

}  // namespace

SystemCleanupScreen::SystemCleanupScreen(ProviderContainer& container, std::function<void()> onBuildCaches,
                                         QWidget* parent)
    : QWidget(parent),
      container_(container),
      onBuildCaches_(std::move(onBuildCaches))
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

QString SystemCleanupScreen::failedOpenMessage()
{
    return QStringLiteral("Could not open this location. Open your file manager or system settings to continue.");
}

ListRow* SystemCleanupScreen::row(Action action) const { return grid_->rows().at(std::size_t(action)); }

void SystemCleanupScreen::run(Action action)
{
    switch (action) {
    case Action::Downloads:
        return pushLibraryReview(this, container_, DesktopLibraryCategory::large, true);
    case Action::Apps:
        return pushLibraryReview(this, container_, DesktopLibraryCategory::apps, false);
    case Action::BuildCaches:
        if (onBuildCaches_) {
            // The shell's destination shows the same app-wide controller; no second page.
            const std::function<void()> show = onBuildCaches_;
            closePageOf(this);
            show();
            return;
        }
        return pushClosable(this, [this](std::function<void()> back) {
            BuildCachesScreen::Options options;
            options.manageLocations = false;
            options.scanRequest = 0;
            options.reloadOnResume = true;
            options.onBack = std::move(back);
            return new BuildCachesScreen(container_, std::move(options));
        });
    case Action::Trash:
        return openTool(protocol::system_tool::trash);
    case Action::SystemStorage:
        return openTool(protocol::system_tool::storage);
    }
}

void SystemCleanupScreen::openTool(const std::string& tool)
{
    const OneShotTimer timer = container_.read(oneShotTimerProvider);
    container_.read(systemCleanupGatewayProvider)
        ->open(tool)
        .then([screen = QPointer<SystemCleanupScreen>(this), tool, timer](const Result<bool>& opened) {
            if (opened && *opened)
                return;
            if (!opened)
                qCWarning(lcApp).noquote()
                    << "Could not open" << QString::fromStdString(tool) + QLatin1Char(':') << opened.error().message;
            if (screen && screen->isVisible())
                showSnackbar(screen, failedOpenMessage(), timer, kFailedOpenMs);
        });
}

}  // namespace bn
