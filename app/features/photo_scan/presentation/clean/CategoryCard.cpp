/*
 * Keeps one category row up to date from two watched sources, the scan state and the local data.
 * Either can trigger render, which computes the status line directly for a small result and on the
 * thread pool for a large one. Both ways end in showStatus, where a request number decides whether
 * the text still counts.
 */
#include "app/features/photo_scan/presentation/clean/CategoryCard.h"

#include <QPointer>
#include <QThreadPool>

#include "app/core/widgets/AppIcon.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/clean/CategoryStatus.h"
#include "app/services/LocalDataProviders.h"
#include "base/MainThread.h"

namespace bn {

CategoryCard::CategoryCard(ProviderContainer& container, CleanupCategory category, const ReviewRoutes& routes,
                           QWidget* parent)
    : ListRow(categoryIcon(category), categoryTitle(category), QString(),
              new AppIcon(QStringLiteral("chevron_right_rounded")), parent),
      container_(container),
      category_(category)
{
    setObjectName(QStringLiteral("category-card"));
    // The route is copied into the lambda because `routes` is a reference that may not outlive the
    // constructor.
    connect(this, &ListRow::clicked, this, [this, open = routes.openCategory] {
        if (open)
            open(this, category_);
    });
    container.watch(scanControllerProvider, this, [this](const auto& state) {
        // The line follows the result; progress that keeps it changes nothing.
        const bool newResult = !scan_ || scan_->result != state->result;
        // Stored even when nothing is redrawn, so a later change of the local data renders from
        // the latest state.
        scan_ = state;
        if (newResult)
            render();
    });
    container.watch(localDataProvider, this, [this](const auto& data) {
        local_ = data;
        render();
    });
}

void CategoryCard::render()
{
    if (!scan_ || !local_)
        return;
    const qint64 now = container_.read(scanClockProvider)().toSecsSinceEpoch();
    // Direct renders take a number too: if request 4 is still on the pool when 5 is shown
    // directly, the late answer of 4 is dropped.
    const quint64 request = ++statusRequest_;
    const ScanResultPtr result = scan_->result;
    if (!result || result->items().size() < kStatusOffThreadFrom) {
        showStatus(request, categoryStatusLine(result.get(), category_, local_->protectedIds, now));
        return;
    }
    // The result is immutable and shared, the protected set is copied: the
    // line is made on the pool and shown unless a newer one was asked for.
    QPointer<CategoryCard> self(this);
    QThreadPool::globalInstance()->start(
        [self, request, result, category = category_, ids = local_->protectedIds, now] {
            QString text = categoryStatusLine(result.get(), category, ids, now);
            postToMain([self, request, text = std::move(text)] {
                // The card may be destroyed while the pool works, so it is checked and used only
                // here, back on the main thread.
                if (self)
                    self->showStatus(request, text);
            });
        });
}

void CategoryCard::showStatus(quint64 request, const QString& text)
{
    if (request == statusRequest_)
        setSubtitle(text);
}

}  // namespace bn
