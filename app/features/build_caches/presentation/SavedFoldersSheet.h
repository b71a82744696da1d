#pragma once
// The "Saved folders" sheet of the Build caches page: one row per folder
// grant (remove it after a confirmation, or reconnect an unavailable one) and
// the buttons that add grants. Every action closes the sheet first, then
// runs. The page hands it the grants again whenever they change while it is
// open (setLocations).
#include <QDialog>
#include <QList>
#include <functional>
#include <string>
#include <vector>

#include "app/features/desktop_shared/domain/FolderGrant.h"

class QPushButton;

namespace bn {

struct SavedFoldersActions {
    std::function<void(const std::string& id)> forget;
    std::function<void(const FolderGrant& location)> reconnect;
    // Whether an unavailable row can be tapped to reconnect (absent: always).
    std::function<bool(const FolderGrant& location)> canReconnect;
    std::function<void()> chooseHomeFolder;
    std::function<void()> addProjectFolder;
    std::function<void()> addFolder;              // absent: the button is not offered
    std::function<void()> addApplicationsFolder;  // absent: the button is not offered
};

class SavedFoldersSheet : public QDialog {
    Q_OBJECT
public:
    SavedFoldersSheet(const std::vector<FolderGrant>& locations, SavedFoldersActions actions,
                      QWidget* parent = nullptr);

    static QString rowTitle(const FolderGrant& location);
    // Object names: "choose-home-folder", "add-project-folder", "add-folder", "add-applications-folder".
    QPushButton* button(const QString& objectName) const;

    void setLocations(const std::vector<FolderGrant>& locations);
    const std::vector<FolderGrant>& locations() const { return locations_; }

private:
    void closeThen(std::function<void()> action);
    // Asks before a grant is removed; removes it when confirmed.
    void confirmForget(const FolderGrant& location);

    SavedFoldersActions actions_;
    std::vector<FolderGrant> locations_;
    QWidget* rows_ = nullptr;
    QPushButton* chooseHome_ = nullptr;
    QList<QPushButton*> buttons_;  // the add buttons, in order
};

// Opens the sheet window-modal over `context` (it deletes itself when closed).
SavedFoldersSheet* showSavedFoldersSheet(QWidget* context, const std::vector<FolderGrant>& locations,
                                         SavedFoldersActions actions);

}  // namespace bn
