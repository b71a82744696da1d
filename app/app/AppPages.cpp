#include "app/app/AppPages.h"

#include <QLayout>

#include "app/app/InterimReviewLinks.h"

#include "app/core/platform/Platform.h"
#include "app/features/desktop/presentation/BuildCachesPage.h"
#include "app/features/desktop/presentation/home/DesktopHomePage.h"
#include "app/features/scanner/presentation/PhoneScanPage.h"
#include "app/features/desktop/presentation/library/LibraryReviewPage.h"

namespace bn {

ShellPages appShellPages(ProviderContainer& container)
{
    ShellPages pages = ShellPages::placeholders();
    if (isDesktopPlatform()) {
        pages.overview = desktopHomePageFactory(container);
        pages.buildCaches = buildCachesPageFactory(container);
        pages.libraryReview = libraryReviewPageFactory(container);
    } else {
        ProviderContainer* owner = &container;
        pages.cleanup = [owner](const NavigationActions& go, QWidget* parent) -> QWidget* {
            QWidget* page = phoneScanPageFactory()(go, parent);
            if (auto* body = page->findChild<QWidget*>(QStringLiteral("phone-scan-categories")))
                if (QLayout* column = body->parentWidget()->layout())
                    column->addWidget(makeInterimReviewLinks(*owner, body->parentWidget()));
            return page;
        };
    }
    return pages;
}

}  // namespace bn
