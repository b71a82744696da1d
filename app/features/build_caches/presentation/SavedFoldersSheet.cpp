/*
 * Lists the saved folder grants and offers to add, reconnect or remove them through the callbacks
 * it was given. The constructor makes one button per callback that is set, then setLocations()
 * fills the rows, and it can be called again while the sheet is open. A chosen action goes through
 * closeThen(), which closes the sheet first and runs the action afterwards, so the callbacks must
 * not depend on the sheet.
 */
#include "app/features/build_caches/presentation/SavedFoldersSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/DialogBounds.h"
#include "app/core/widgets/ListRow.h"
#include "app/features/build_caches/presentation/ForgetAccessDialog.h"

namespace bn {

QString SavedFoldersSheet::rowTitle(const FolderGrant& location)
{
    if (location.kind == "developer")
        return QStringLiteral("Home folder");
    if (location.kind == "applications")
        return QStringLiteral("Applications");
    QString path = QString::fromStdString(location.path);
    // Trailing slashes would leave an empty last part: "/src/Projects/" becomes "Projects". The
    // root "/" keeps its only slash, has no name after it, and is shown as the path itself.
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? path : name;
}

SavedFoldersSheet::SavedFoldersSheet(const std::vector<FolderGrant>& locations, SavedFoldersActions actions,
                                     QWidget* parent)
    : QDialog(parent),
      actions_(std::move(actions))
{
    setObjectName(QStringLiteral("saved-folders-sheet"));
    setWindowTitle(QStringLiteral("Saved folders"));
    const auto& colors = AppTheme::colors();

    auto* title = new QLabel(QStringLiteral("Saved folders"), this);
    applyTextStyle(title, TextStyle::TitleLarge, colors.onSurface);
    auto* intro =
        new QLabel(QStringLiteral("Folder access is saved. Add another folder to include it in scans."), this);
    intro->setWordWrap(true);
    applyTextStyle(intro, TextStyle::BodyMedium, colors.onSurfaceVariant);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(intro);
    column->addWidget(scroll, 1);
    // The first shown (main) action answers Enter; none of them removes anything.
    auto addButton = [&](QPushButton* button, const QString& name, std::function<void()> action) {
        // The order of the addButton calls is the order on screen and in buttons_, from which
        // setLocations() picks the default button.
        button->setObjectName(name);
        buttons_.append(button);
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, action] { closeThen(action); });
        return button;
    };
    if (actions_.chooseHomeFolder)
        chooseHome_ = addButton(makeFilledButton(QStringLiteral("Choose home folder")),
                                QStringLiteral("choose-home-folder"), actions_.chooseHomeFolder);
    if (actions_.addProjectFolder)
        addButton(makeOutlinedButton(QStringLiteral("Add project folder")), QStringLiteral("add-project-folder"),
                  actions_.addProjectFolder);
    if (actions_.addFolder)
        addButton(makeOutlinedButton(QStringLiteral("Add folder")), QStringLiteral("add-folder"), actions_.addFolder);
    if (actions_.addApplicationsFolder)
        addButton(makeOutlinedButton(QStringLiteral("Add Applications folder")),
                  QStringLiteral("add-applications-folder"), actions_.addApplicationsFolder);

    rows_ = new QWidget;
    scroll->setWidget(rows_);
    new QVBoxLayout(rows_);
    // Comes after the buttons and rows_ have been made, because setLocations() uses both.
    setLocations(locations);
    setMinimumWidth(420);
    keepDialogInWindow(this);
}

// Rebuilds all rows, or returns at once when the grants are unchanged. The count check lets the
// first call through even with an empty list, which would equal the initial locations_; from then
// on the closing stretch keeps the count above zero.
void SavedFoldersSheet::setLocations(const std::vector<FolderGrant>& locations)
{
    if (rows_->layout()->count() > 0 && locations == locations_)
        return;
    locations_ = locations;
    auto* rowsLayout = static_cast<QVBoxLayout*>(rows_->layout());
    // takeAt() hands the layout item over, so it is deleted here. The row widget is a separate
    // object and is deleted later, in case one of its own signals is still being handled.
    while (QLayoutItem* item = rowsLayout->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        delete item;
    }
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    bool hasHome = false;
    for (const auto& location : locations_) {
        // Only an available home folder counts. If its access was lost, the "Choose home folder"
        // button is offered again.
        hasHome = hasHome || (location.available && location.kind == "developer");
        const QString path = QString::fromStdString(location.path);
        auto* remove = makeIconButton(QStringLiteral("close"), QStringLiteral("Remove access"));
        remove->setObjectName(QStringLiteral("remove-") + QString::fromStdString(location.id));
        auto* row = new ListRow(QStringLiteral("folder_outlined"), rowTitle(location),
                                location.available ? path : QStringLiteral("Reconnect access\n") + path, remove, rows_);
        row->setObjectName(QStringLiteral("location-") + QString::fromStdString(location.id));
        connect(remove, &QToolButton::clicked, this, [this, location] { confirmForget(location); });
        // Only an unavailable grant makes its row clickable, and only when it can be reconnected;
        // a missing canReconnect counts as yes.
        if (!location.available && actions_.reconnect && (!actions_.canReconnect || actions_.canReconnect(location))) {
            connect(row, &ListRow::clicked, this, [this, location, reconnect = actions_.reconnect] {
                closeThen([reconnect, location] { reconnect(location); });
            });
        }
        rowsLayout->addWidget(row);
    }
    rowsLayout->addStretch(1);
    if (chooseHome_)
        chooseHome_->setHidden(hasHome);
    // Exactly the first button that is not hidden becomes the default: with the home button
    // hidden, that is the next one in the list. isHidden() is used because isVisible() would be
    // false for all of them before the sheet is shown.
    bool first = true;
    for (QPushButton* button : buttons_) {
        button->setDefault(first && !button->isHidden());
        first = first && button->isHidden();
    }
}

void SavedFoldersSheet::confirmForget(const FolderGrant& location)
{
    auto* dialog = new ForgetAccessDialog(rowTitle(location), QString::fromStdString(location.path), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The id and callback are copied, since the row and the sheet may be gone when the action
    // runs. Accepting closes the sheet as well; cancelling returns to it.
    connect(dialog, &QDialog::accepted, this, [this, id = location.id, forget = actions_.forget] {
        closeThen([forget, id] {
            if (forget)
                forget(id);
        });
    });
    dialog->open();
}

QPushButton* SavedFoldersSheet::button(const QString& objectName) const { return findChild<QPushButton*>(objectName); }

// The timer is tied to the parent when there is one, because a sheet that deletes itself on
// closing would take its own pending timer with it. If the parent is destroyed first, the action
// is dropped.
void SavedFoldersSheet::closeThen(std::function<void()> action)
{
    close();
    // Run after the sheet has gone, on the next turn: the action may open the
    // folder panel.
    QTimer::singleShot(0, parentWidget() ? static_cast<QObject*>(parentWidget()) : static_cast<QObject*>(this),
                       [action] {
                           if (action)
                               action();
                       });
}

SavedFoldersSheet* showSavedFoldersSheet(QWidget* context, const std::vector<FolderGrant>& locations,
                                         SavedFoldersActions actions)
{
    auto* sheet = new SavedFoldersSheet(locations, std::move(actions), context);
    // The sheet deletes itself when closed, so a caller that keeps the returned pointer should
    // hold it in a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
    return sheet;
}

}  // namespace bn
