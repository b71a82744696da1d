#pragma once
// The storage details sheet: the device's storage in its measured parts,
// what the photo scan covers and the ways to widen it.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/state/AsyncValue.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/services/StorageSnapshot.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace bn {

class InformationSheet;

class StorageDetails : public QWidget {
    Q_OBJECT
public:
    // `reviewOtherStorage` opens the system cleanup screen (may be empty).
    StorageDetails(ProviderContainer& container, std::function<void()> reviewOtherStorage, QWidget* parent = nullptr);

    QWidget* storageBlock() const { return storage_; }
    // The title and value texts of the storage rows shown now.
    QList<QPair<QString, QString>> storageRows() const;
    QLabel* reclaimableLabel() const { return reclaimable_; }
    QLabel* coverageLabel() const { return coverage_; }
    QLabel* hintLabel() const { return hint_; }
    QPushButton* photoAccessButton() const { return photoAccess_; }
    QPushButton* settingsButton() const { return settings_; }
    QPushButton* documentsButton() const { return documents_; }
    QPushButton* otherStorageButton() const { return otherStorage_; }

private:
    void renderStorage(const AsyncValue<StorageSnapshot>& snapshot);
    void renderScan(const ScanState& scan);

    QWidget* storage_;
    QGridLayout* rows_;
    QLabel* reclaimable_;
    QLabel* scope_;
    QLabel* access_;
    QLabel* coverage_;
    QLabel* hint_;
    QPushButton* photoAccess_;
    QPushButton* settings_;
    QPushButton* documents_;
    QPushButton* otherStorage_;
};

// Opens the sheet over `context`'s window; "Review other storage" closes it
// and runs `reviewOtherStorage`.
InformationSheet* showStorageDetails(QWidget* context, ProviderContainer& container,
                                     std::function<void()> reviewOtherStorage);

}  // namespace bn
