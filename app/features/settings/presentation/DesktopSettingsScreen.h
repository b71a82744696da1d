#pragma once
// The desktop "Settings" page: the save notice, "Folders" with "Saved access"
// (how many granted locations are connected; opens the "Saved folders" sheet
// over this page), "Privacy & control" with "Read about privacy", and the
// version line. It watches the desktop library for the grants and its busy
// flag, and the build-cache controller, which owns the grants' actions.
//
//   pages.settings = desktopSettingsPageFactory(container);  // desktop systems
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"

class QLabel;
class QPushButton;

namespace bn {

class BuildCacheController;
struct BuildCacheState;
class InformationSheet;
class ListRow;
class LocalSaveNotice;
class SavedFoldersSheet;
struct SavedFoldersActions;

class DesktopSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 920;

    explicit DesktopSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // "Choose a folder to get started." without any grant, else how many are available.
    static QString savedAccessSubtitle(const std::vector<FolderGrant>& locations);

    // "Saved access": reloads the grants, then opens the sheet. Does nothing
    // while a desktop operation runs.
    void openSavedAccess();
    InformationSheet* showPrivacy();

    // For tests.
    LocalSaveNotice* saveNotice() const { return notice_; }
    ListRow* savedAccessRow() const { return savedAccess_; }
    ListRow* privacyRow() const { return privacy_; }
    QPushButton* privacyButton() const { return readPrivacy_; }
    QLabel* versionLabel() const { return version_; }
    QPointer<SavedFoldersSheet> savedFoldersSheet() const { return sheet_; }

private:
    void renderCaches(const std::shared_ptr<const BuildCacheState>& state);
    void renderRow();
    void showSheetWhenLoaded();
    SavedFoldersActions reportingOutcomes(SavedFoldersActions actions);
    void followOutcome(const std::shared_ptr<const BuildCacheState>& before);
    void reportOutcome();

    ProviderContainer& container_;
    std::shared_ptr<BuildCacheController> caches_;
    std::shared_ptr<const BuildCacheState> cachesState_;
    bool libraryBusy_ = false;
    bool sheetWanted_ = false;    // "Saved access" was tapped; the sheet opens once the grants are loaded
    bool outcomeWanted_ = false;  // an action of the sheet runs; its message is still to show

    LocalSaveNotice* notice_;
    ListRow* savedAccess_;
    ListRow* privacy_;
    QPushButton* readPrivacy_;
    QLabel* version_;
    QPointer<SavedFoldersSheet> sheet_;
};

// The desktop Settings destination.
PageFactory desktopSettingsPageFactory(ProviderContainer& container);

}  // namespace bn
