#pragma once
// "Protected": the protected items the current scan holds, in scan order,
// each with a way to remove its protection and a way into its preview; the
// save notice and the scan status above; an empty panel when none is listed.
#include <QWidget>
#include <memory>
#include <vector>

#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/services/LocalData.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace bn {

class EmptyPanel;
class ListRow;
class LocalSaveNotice;
class PageBar;
class ScanStatusPanel;

class ProtectedScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProtectedScreen(ProviderContainer& container, QWidget* parent = nullptr);

    void showInformation();

    PageBar* bar() const { return bar_; }
    QToolButton* infoButton() const { return info_; }
    LocalSaveNotice* saveNotice() const { return notice_; }
    ScanStatusPanel* statusPanel() const { return panel_; }
    EmptyPanel* emptyPanel() const { return empty_; }
    QPushButton* scanButton() const { return scanButton_; }
    QLabel* missingLabel() const { return missing_; }
    const std::vector<ListRow*>& rows() const { return rows_; }
    QToolButton* unprotectButton(int row) const;

private:
    void render();
    void rebuildRows(const MediaItems& listed);

    ProviderContainer& container_;
    std::shared_ptr<const ScanState> scan_;
    std::shared_ptr<const LocalData> local_;
    QStringList listedUris_;

    PageBar* bar_;
    QToolButton* info_;
    LocalSaveNotice* notice_;
    ScanStatusPanel* panel_;
    EmptyPanel* empty_;
    QPushButton* scanButton_;
    QLabel* missing_;
    QWidget* list_;
    std::vector<ListRow*> rows_;
};

}  // namespace bn
