/*
 * Builds the body of the sheet once and afterwards changes only rows, texts, visibility and
 * enabled state, driven by two watched providers. renderStorage rebuilds the measured rows from
 * the storage snapshot, while renderScan refreshes the access and coverage texts and the buttons
 * from the scan state. Clicks go to the scan controller, the scan explanation or a callback and
 * leave the texts alone; those follow once the watched state changes. showStorageDetails puts the
 * widget in a sheet and wraps the callback so that it closes the sheet first.
 */
#include "app/features/dashboard/presentation/StorageDetails.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/features/dashboard/application/StorageDetailsText.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/services/StorageService.h"

namespace bn {

namespace {

QLabel* paragraph(QWidget* parent, TextStyle style = TextStyle::BodyMedium)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    applyTextStyle(label, style);
    return label;
}

}  // namespace

StorageDetails::StorageDetails(ProviderContainer& container, std::function<void()> reviewOtherStorage, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("storage-details"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    storage_ = new QWidget(this);
    auto* storageColumn = new QVBoxLayout(storage_);
    storageColumn->setContentsMargins(0, 0, 0, 0);
    storageColumn->setSpacing(8);
    rows_ = new QGridLayout;
    rows_->setColumnStretch(0, 1);
    storageColumn->addLayout(rows_);
    reclaimable_ = paragraph(storage_);
    reclaimable_->setText(reclaimableNote());
    scope_ = paragraph(storage_, TextStyle::BodySmall);
    scope_->setText(storageScopeDescription());
    storageColumn->addWidget(reclaimable_);
    storageColumn->addWidget(scope_);
    column->addWidget(storage_);

    auto* coverageTitle = paragraph(this, TextStyle::TitleLarge);
    coverageTitle->setText(QStringLiteral("Scan coverage"));
    access_ = paragraph(this);
    coverage_ = paragraph(this);
    hint_ = paragraph(this, TextStyle::BodySmall);
    column->addWidget(coverageTitle);
    column->addWidget(access_);
    column->addWidget(coverage_);
    column->addWidget(hint_);

    photoAccess_ = makeOutlinedButton(QStringLiteral("Photo access"), this);
    settings_ = makeTextButton(QStringLiteral("Allow full access in Settings"), this);
    documents_ = makeTextButton(QStringLiteral("Add local documents"), this);
    // A narrow sheet: the buttons one under the other.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    for (QPushButton* button : {photoAccess_, settings_, documents_})
        buttons->addWidget(button, 0, Qt::AlignLeft);
    column->addLayout(buttons);

    auto* note = paragraph(this, TextStyle::BodySmall);
    note->setText(
        QStringLiteral("The scan covers permitted shared photos, videos, and chosen local documents. Private "
                       "app data, caches, and system files stay under Android\u2019s control."));
    column->addWidget(note);
    otherStorage_ = makeTextButton(QStringLiteral("Review other storage"), this);
    otherStorage_->setIcon(appQIcon(QStringLiteral("storage_outlined"), AppTheme::colors().primary, 18));
    column->addWidget(otherStorage_, 0, Qt::AlignLeft);

    // The click handlers keep this pointer, so the container has to outlive the widget. They look
    // the scan controller up at the time of the click.
    ProviderContainer* owner = &container;
    connect(photoAccess_, &QPushButton::clicked, this, [this] { showScanExplanation(this, true); });
    connect(settings_, &QPushButton::clicked, this,
            [owner] { owner->notifier(scanControllerProvider)->openSettings(); });
    connect(documents_, &QPushButton::clicked, this,
            [owner] { owner->notifier(scanControllerProvider)->pickDocuments(); });
    connect(otherStorage_, &QPushButton::clicked, this, [open = std::move(reviewOtherStorage)] {
        if (open)
            open();
    });
    // Subscribed last, because both callbacks write to widgets created above.
    container.watch(storageSnapshotProvider, this, [this](const auto& value) { renderStorage(value); });
    container.watch(scanControllerProvider, this, [this](const auto& state) { renderScan(*state); });
}

QList<QPair<QString, QString>> StorageDetails::storageRows() const
{
    QList<QPair<QString, QString>> rows;
    // A grid layout doesn't shrink its row count when items are taken out, so cells can be empty
    // here. After going from five rows to three, rows 3 and 4 have no item and the null checks
    // skip them.
    for (int r = 0; r < rows_->rowCount(); ++r) {
        auto* title =
            rows_->itemAtPosition(r, 0) ? qobject_cast<QLabel*>(rows_->itemAtPosition(r, 0)->widget()) : nullptr;
        auto* value =
            rows_->itemAtPosition(r, 1) ? qobject_cast<QLabel*>(rows_->itemAtPosition(r, 1)->widget()) : nullptr;
        if (title && value)
            rows.append({title->text(), value->text()});
    }
    return rows;
}

void StorageDetails::renderStorage(const AsyncValue<StorageSnapshot>& snapshot)
{
    // While loading or after a failed read the block is left out.
    const bool shown = snapshot.hasData();
    storage_->setVisible(shown);
    // takeAt hands over the layout item but leaves its label a child of storage_, where it would
    // stay visible under the new rows, so both are deleted. This happens before the early return,
    // so that storageRows gives an empty list while there is no data.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!shown)
        return;
    int r = 0;
    for (const StorageDetailRow& row : storageDetailRows(*snapshot.value())) {
        rows_->addWidget(paragraph(storage_), r, 0);
        rows_->addWidget(paragraph(storage_, TextStyle::TitleSmall), r, 1, Qt::AlignRight);
        qobject_cast<QLabel*>(rows_->itemAtPosition(r, 0)->widget())->setText(row.title);
        qobject_cast<QLabel*>(rows_->itemAtPosition(r, 1)->widget())->setText(row.value);
        ++r;
    }
    // The note depends on the snapshot, unlike the scope text, which shows whenever the block
    // does.
    reclaimable_->setVisible(showsReclaimableNote(*snapshot.value()));
}

void StorageDetails::renderScan(const ScanState& scan)
{
    access_->setText(scan.access.label());
    coverage_->setText(scanCoverageLine(scan.result.get()));
    const auto hint = accessHint(scan.access);
    hint_->setText(hint.value_or(QString()));
    // An absent hint hides the label as well as clearing it, so that it takes no room in the
    // column.
    hint_->setVisible(hint.has_value());
    // Offered for partial access only: with full access there is nothing left to widen, and with
    // none the photo access button is the way in.
    settings_->setVisible(!isFullAccess(scan.access) && scan.access.grantsAny());
    const bool busy = scan.isBusy();
    // A running scan disables the three buttons that change what it covers; reviewing other
    // storage stays possible.
    for (QPushButton* button : {photoAccess_, settings_, documents_})
        button->setEnabled(!busy);
}

InformationSheet* showStorageDetails(QWidget* context, ProviderContainer& container,
                                     std::function<void()> reviewOtherStorage)
{
    // The callback needs the sheet, but the sheet is created from the widget that already holds
    // the callback. Both sides therefore share this slot, which is filled once the sheet exists.
    // The QPointer inside turns null when the sheet is destroyed, so a late call skips the close.
    auto sheet = std::make_shared<QPointer<InformationSheet>>();
    auto* details = new StorageDetails(container, [sheet, open = std::move(reviewOtherStorage)] {
        if (*sheet)
            (*sheet)->close();
        if (open)
            open();
    });
    *sheet = showInformationSheet(context, QStringLiteral("Storage details"), details);
    return *sheet;
}

}  // namespace bn
