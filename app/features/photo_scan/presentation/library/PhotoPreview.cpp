/*
 * Shows one item on a page that follows the scan state and the local data. Each watch stores the
 * newest snapshot and calls render(), which picks between the item and the notice that it is gone,
 * and sets up the protect button. A click on the button writes through the local data notifier,
 * and the label changes when the new data arrives through the watch. The item is a copy kept from
 * construction, so its name and details line don't change with later scans.
 */
#include "app/features/photo_scan/presentation/library/PhotoPreview.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/ElidedLabel.h"
#include "app/core/widgets/PageBar.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/library/PhotoImage.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

QString photoDetailsLine(const MediaItem& item)
{
    QString line = item.sizeKnown ? formatStorageBytes(item.size) : QStringLiteral("Photo");
    // Without a usable width the dimensions are left out, so an item of unknown size then reads
    // just "Photo".
    if (item.width >= 1)
        line += QStringLiteral(" \u00b7 ") + QString::number(item.width) + QStringLiteral(" \u00d7 ")
                + QString::number(item.height);
    return line;
}

PhotoPreview::PhotoPreview(ProviderContainer& container, MediaItem item, QWidget* parent)
    : QWidget(parent),
      container_(container),
      item_(std::move(item))
{
    setObjectName(QStringLiteral("photo-preview"));
    bar_ = new PageBar(item_.name, this);
    bar_->titleLabel()->setElideMode(Qt::ElideMiddle);  // "IMG….jpg" and "IMG… (1).jpg" stay apart
    body_ = new QStackedWidget(this);
    shown_ = new QWidget(body_);
    // This takes item_, because `item` has been moved from by the initialiser.
    image_ = new PhotoImage(container, item_, true, shown_);
    details_ = new QLabel(photoDetailsLine(item_), shown_);
    details_->setAlignment(Qt::AlignCenter);
    applyTextStyle(details_, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    protect_ = makeOutlinedButton(QString(), shown_);
    auto* column = new QVBoxLayout(shown_);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    column->addWidget(image_, 1);
    column->addWidget(details_);
    column->addWidget(protect_, 0, Qt::AlignHCenter);
    gone_ = new QLabel(QStringLiteral("Scan again to view this item."), body_);
    gone_->setAlignment(Qt::AlignCenter);
    gone_->setWordWrap(true);
    body_->addWidget(shown_);
    body_->addWidget(gone_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(body_, 1);

    connect(protect_, &QPushButton::clicked, this, [this] {
        // protect() is given the wanted state: false for an item that is protected now, true for
        // one that isn't.
        if (local_)
            container_.notifier(localDataProvider)->protect({item_.uri}, !local_->protectedIds.contains(item_.uri));
    });
    container.watch(scanControllerProvider, this, [this](const auto& state) {
        scan_ = state;
        render();
    });
    container.watch(localDataProvider, this, [this](const auto& data) {
        local_ = data;
        render();
    });
}

bool PhotoPreview::showsItem() const { return body_->currentWidget() == shown_; }

void PhotoPreview::render()
{
    // Either watch may report first, so nothing is rendered until both snapshots are there.
    if (!scan_ || !local_)
        return;
    const ScanResultPtr& result = scan_->result;
    // The item is looked up by uri in the newest result, so it shows again when a later scan finds
    // it. Without a result it counts as gone.
    const bool present = result
                         && std::any_of(result->items().begin(), result->items().end(),
                                        [this](const MediaItem& i) { return i.uri == item_.uri; });
    body_->setCurrentWidget(present ? shown_ : gone_);
    const bool isProtected = local_->protectedIds.contains(item_.uri);
    protect_->setText(isProtected ? QStringLiteral("Remove protection") : QStringLiteral("Protect item"));
    protect_->setIcon(appQIcon(isProtected ? QStringLiteral("shield") : QStringLiteral("shield_outlined"),
                               AppTheme::colors().primary, 18));
    // Protection can be changed only with no scan under way and the local data loaded; the buttons
    // in ProtectedScreen follow the same rule.
    protect_->setEnabled(!scan_->isBusy() && local_->loaded);
}

}  // namespace bn
