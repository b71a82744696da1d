/*
 * Lists the protected items that the current scan result holds, and explains the ones it doesn't.
 * Both watches store their snapshot and call render(), which filters the scan's items by the
 * protected ids, sets the empty panel and the "missing" line from the counts, and passes the list
 * to rebuildRows(). The rows are built anew only when the listed uris change, while their buttons
 * are enabled or disabled on each render. Removing protection goes through the notifier, and the
 * list follows when the data comes back through the watch.
 */
#include "app/features/photo_scan/presentation/library/ProtectedScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/Card.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/domain/ItemNames.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/ScanStatusPanel.h"
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"
#include "app/features/photo_scan/presentation/library/PhotoPreview.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

ProtectedScreen::ProtectedScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("protected-screen"));
    bar_ = new PageBar(QStringLiteral("Protected"), this);
    info_ = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("About protection"));
    bar_->addAction(info_);
    auto* page = new PageContent(this);
    QWidget* body = page->column();
    notice_ = new LocalSaveNotice(container, body);
    panel_ = new ScanStatusPanel(false, body);
    scanButton_ = makeTextButton(QStringLiteral("Scan photos"));
    empty_ = new EmptyPanel(QStringLiteral("shield_outlined"), QString(), QString(), scanButton_, body);
    missing_ = new QLabel(body);
    missing_->setWordWrap(true);
    applyTextStyle(missing_, TextStyle::BodySmall, AppTheme::colors().onSurfaceVariant);
    list_ = new QWidget(body);
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    page->addWidget(notice_);
    page->addWidget(panel_);
    page->addWidget(empty_);
    page->addWidget(missing_);
    page->addWidget(list_);
    page->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    column->addWidget(page, 1);

    connect(info_, &QToolButton::clicked, this, &ProtectedScreen::showInformation);
    // No result is handled here: when a scan changes the state, the watch below renders it.
    connect(scanButton_, &QPushButton::clicked, this, [this] { showScanExplanation(this); });
    container.watch(scanControllerProvider, this, [this](const auto& state) {
        scan_ = state;
        render();
    });
    container.watch(localDataProvider, this, [this](const auto& data) {
        local_ = data;
        render();
    });
}

void ProtectedScreen::showInformation()
{
    auto* text = new QLabel(QStringLiteral(
        "Protected items cannot be selected for removal in BrightNook. Protection is saved on this device. Scan to see "
        "currently accessible items. This does not lock files against other apps."));
    text->setWordWrap(true);
    showInformationSheet(this, QStringLiteral("Protected items"), text);
}

QToolButton* ProtectedScreen::unprotectButton(int row) const
{
    // A row out of range gives null; otherwise the button is found by its type inside the row.
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)]->findChild<QToolButton*>() : nullptr;
}

void ProtectedScreen::render()
{
    // render() needs both snapshots, and the first watch to report may run before the other has
    // stored its own.
    if (!scan_ || !local_)
        return;
    MediaItems listed;
    // Without a scan result the list stays empty, even when ids are protected, as only the scan
    // supplies the names and sizes to show.
    if (scan_->result)
        for (const MediaItem& item : scan_->result->items())
            if (local_->protectedIds.contains(item.uri))
                listed.push_back(item);
    const qsizetype n = local_->protectedIds.size();
    // n counts the protected ids and k those the scan didn't find: with 5 ids and 3 listed items,
    // k is 2 and the line reads "2 items aren't in this scan."
    const qsizetype k = n - qsizetype(listed.size());
    const bool busy = scan_->isBusy();

    // The panel covers two cases: with no ids it tells how to protect an item and has no button,
    // and with ids but nothing listed it offers a scan.
    empty_->setVisible(listed.empty());
    empty_->titleLabel()->setText(n == 0 ? QStringLiteral("Keep your favorites safe")
                                         : QString::number(n) + QStringLiteral(" protected items"));
    empty_->messageLabel()->setText(n == 0 ? QStringLiteral("Protect items from their photo preview.")
                                           : QStringLiteral("Scan to view accessible items."));
    scanButton_->setVisible(n > 0);
    scanButton_->setEnabled(!busy);
    // With nothing listed the empty panel gives the count already, so this line is kept for a
    // partly filled list.
    missing_->setVisible(!listed.empty() && k > 0);
    missing_->setText(k == 1 ? QStringLiteral("1 item isn\u2019t in this scan.")
                             : QString::number(k) + QStringLiteral(" items aren\u2019t in this scan."));

    rebuildRows(listed);
    // This runs after rebuildRows() so that new rows are covered, and on each render because kept
    // rows must also follow the busy state.
    for (ListRow* row : rows_)
        if (auto* button = row->findChild<QToolButton*>())
            button->setEnabled(!busy && local_->loaded);
}

void ProtectedScreen::rebuildRows(const MediaItems& listed)
{
    QStringList uris;
    for (const MediaItem& item : listed)
        uris << item.uri;
    // The same uris in the same order keep the present rows, so state changes that leave the list
    // alone, such as a scan becoming busy, don't recreate the widgets.
    if (uris == listedUris_)
        return;
    listedUris_ = uris;
    // Each row sits in a card of its own; deleting the card takes the row and its button along and
    // removes it from the list's layout.
    for (ListRow* row : rows_)
        delete row->parentWidget();
    // The pointers are dead after the deletes and must go before new rows are added.
    rows_.clear();
    // Items of the same name: their folders tell them apart.
    const QSet<QString> repeated = repeatedNames(listed);
    for (const MediaItem& item : listed) {
        auto* card = new Card(0, 0, list_);
        auto* unprotect =
            makeIconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("Unprotect ") + item.name);
        QString subtitle = formatStorageBytes(item.size);
        // Two items of one name may read "2.4 MiB · Trips" and "1.1 MiB · Camera"; a unique name
        // or an empty folder leaves just the size.
        if (const QString folder = itemFolder(item); repeated.contains(item.name) && !folder.isEmpty())
            subtitle += QStringLiteral(" \u00b7 ") + folder;
        auto* row = new ListRow(QStringLiteral("shield_outlined"), item.name, subtitle, unprotect, card);
        // A name of any length leaves the button inside the window.
        row->elideTexts();
        card->addWidget(row);
        list_->layout()->addWidget(card);
        rows_.push_back(row);
        const QString uri = item.uri;
        connect(unprotect, &QToolButton::clicked, this,
                [this, uri] { container_.notifier(localDataProvider)->protect({uri}, false); });
        // The item is copied into the handler, since the list it comes from lasts only for one
        // render.
        connect(row, &ListRow::clicked, this, [this, item] { pushPage(this, new PhotoPreview(container_, item)); });
    }
}

}  // namespace bn
