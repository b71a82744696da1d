/*
 * Joins the features' screens to the shell by filling structs of callbacks. appShellPages() picks
 * the desktop or the phone set of page factories, and the phone factories also receive the routes
 * built by phoneReviewRoutes(). A route gets the widget that asked as its context and opens the
 * new screen from there. The callbacks run long after the functions here have returned and hold
 * the address of the one ProviderContainer, so the container must outlive the pages and the
 * factories.
 */
#include "app/app/AppPages.h"

#include "app/core/platform/Platform.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/build_caches/presentation/BuildCachesPage.h"
#include "app/features/cleanup/presentation/CategoryScreen.h"
#include "app/features/cleanup/presentation/SwipeReviewScreen.h"
#include "app/features/contacts/presentation/ContactsRoute.h"
#include "app/features/dashboard/presentation/DashboardScreen.h"
#include "app/features/desktop_home/presentation/DesktopCleanHub.h"
#include "app/features/desktop_home/presentation/DesktopHomePage.h"
#include "app/features/file_library/presentation/LibraryReviewPage.h"
#include "app/features/mail/presentation/MailRoute.h"
#include "app/features/people/presentation/PeopleScreen.h"
#include "app/features/photo_scan/presentation/clean/CleanScreen.h"
#include "app/features/photo_scan/presentation/library/PhotoPreview.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryScreen.h"
#include "app/features/settings/presentation/DesktopSettingsScreen.h"
#include "app/features/settings/presentation/SettingsScreen.h"

namespace bn {

namespace {

// The desktop "Cleanup" destination: the clean hub in a page stack, so the
// other cleanup tools open as a page over it.
PageFactory desktopCleanHubPageFactory(ProviderContainer& container)
{
    ProviderContainer* owner = &container;
    // `go` is a reference that is good for this call, so the actions needed later are copied out
    // of it.
    return [owner](const NavigationActions& go, QWidget* parent) -> QWidget* {
        DesktopCleanHub::Actions actions;
        actions.onOpenReview = go.openLibraryReview;
        actions.onBuildCaches = go.openBuildCaches;
        // The hub hands itself in as the context, so the tools open from the hub's place in the
        // widget tree and land on the stack around it.
        actions.onOtherTools = [owner, openBuildCaches = go.openBuildCaches](QWidget* hub) {
            openSystemCleanup(hub, *owner, systemCleanupRoutes(*owner, openBuildCaches));
        };
        auto* hub = new DesktopCleanHub(*owner, actions);
        // The stack, not the hub, is the page the shell receives; AppShell finds it by its type
        // when it goes back.
        return new PageStack(hub, parent);
    };
}

}  // namespace

ReviewRoutes phoneReviewRoutes(ProviderContainer& container)
{
    ProviderContainer* owner = &container;
    // A review screen's preview opens over it, on the same page stack.
    auto withPreview = [owner](auto* screen) {
        // `screen` is a pointer, so its class is recovered from the type to name the signal; one
        // lambda thus serves both review screens. The screen is also the connection's context,
        // which ends the connection when the screen is destroyed.
        QObject::connect(screen, &std::remove_pointer_t<decltype(screen)>::previewRequested, screen,
                         [owner, screen](const MediaItem& item) { pushPage(screen, new PhotoPreview(*owner, item)); });
        return screen;
    };
    ReviewRoutes routes;
    routes.openCategory = [owner, withPreview](QWidget* context, CleanupCategory category) {
        QWidget* page = makeCategoryScreen(*owner, category, nullptr);
        // The maker returns a plain QWidget, so the cast decides whether there is a preview signal
        // to connect. A page of another type is still pushed, just without a preview.
        if (auto* screen = qobject_cast<CategoryScreen*>(page))
            withPreview(screen);
        pushPage(context, page);
    };
    routes.openSwipeReview = [owner, withPreview](QWidget* context) {
        QWidget* page = makeSwipeReviewScreen(*owner, nullptr);
        if (auto* screen = qobject_cast<SwipeReviewScreen*>(page))
            withPreview(screen);
        pushPage(context, page);
    };
    routes.openPeople = [owner](QWidget* context) {
        auto* screen = new PeopleScreen(*owner);
        // This screen takes its preview opener as a callback instead of emitting a signal, so
        // withPreview does not fit here.
        screen->setPreviewOpener(
            [owner, screen](const MediaItem& item) { pushPage(screen, new PhotoPreview(*owner, item)); });
        pushPage(context, screen);
    };
    // No Build caches destination on the phone: "More cleanup" pushes the page.
    routes.openSystemCleanup = [owner](QWidget* context) {
        openSystemCleanup(context, *owner, systemCleanupRoutes(*owner, {}));
    };
    routes.openContacts = [owner](QWidget* context) { openContacts(context, *owner); };
    routes.openMail = [owner](QWidget* context) { openMail(context, *owner); };
    routes.openScanHistory = [owner](QWidget* context) { pushPage(context, new ScanHistoryScreen(*owner)); };
    return routes;
}

SystemCleanupRoutes systemCleanupRoutes(ProviderContainer& container, std::function<void()> showBuildCaches)
{
    ProviderContainer* owner = &container;
    SystemCleanupRoutes routes;
    routes.showBuildCaches = std::move(showBuildCaches);
    // The way back is supplied when the page is opened, because it depends on who opened it.
    routes.buildCachesPage = [owner](std::function<void()> back) {
        return closableBuildCachesPage(*owner, std::move(back));
    };
    routes.libraryReview = libraryReviewPageFactory(container);
    return routes;
}

ShellPages appShellPages(ProviderContainer& container)
{
    // Starting from placeholders leaves no field unset by mistake: the phone branch does not
    // assign buildCaches or libraryReview, and the shell uses neither of them on a phone.
    ShellPages pages = ShellPages::placeholders();
    const ReviewRoutes routes = phoneReviewRoutes(container);
    if (isDesktopPlatform()) {
        pages.overview = desktopHomePageFactory(container);
        pages.buildCaches = buildCachesPageFactory(container);
        pages.libraryReview = libraryReviewPageFactory(container);
        pages.cleanup = desktopCleanHubPageFactory(container);
        pages.settings = desktopSettingsPageFactory(container);
    } else {
        pages.overview = dashboardPageFactory(container, routes);
        pages.cleanup = cleanScreenPageFactory(container, routes);
        pages.settings = settingsPageFactory(container, routes);
    }
    return pages;
}

}  // namespace bn
