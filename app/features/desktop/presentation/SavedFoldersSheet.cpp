/*
 * Lists the saved locations in a dialog and offers buttons for adding more. The sheet changes no
 * location itself: a click closes it and then runs the matching callback from the actions it was
 * given. Callbacks that are not set decide what appears, since an add button without one is left
 * out and a row without a usable reconnect does not react to clicks. The list is built once in the
 * constructor, so a changed set of locations needs a new sheet.
 */
#include "app/features/desktop/presentation/SavedFoldersSheet.h"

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

namespace bn {

// Locations of the two known kinds get a fixed name whatever their path. Others use the last path
// part, so "/work/code/" becomes "code", while "/" has no last part and is shown as it is.
QString SavedFoldersSheet::rowTitle(const DesktopLocation& location)
{
    if (location.kind == "developer")
        return QStringLiteral("Home folder");
    if (location.kind == "applications")
        return QStringLiteral("Applications");
    QString path = QString::fromStdString(location.path);
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? path : name;
}

SavedFoldersSheet::SavedFoldersSheet(const std::vector<DesktopLocation>& locations, SavedFoldersActions actions,
                                     QWidget* parent)
    : QDialog(parent)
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

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    bool hasHome = false;
    for (const auto& location : locations) {
        // Only an available home location counts. One that needs reconnecting still leaves "Choose
        // home folder" on offer, provided its action is set.
        hasHome = hasHome || (location.available && location.kind == "developer");
        const QString path = QString::fromStdString(location.path);
        auto* remove = makeIconButton(QStringLiteral("close"), QStringLiteral("Remove access"));
        remove->setObjectName(QStringLiteral("remove-") + QString::fromStdString(location.id));
        auto* row = new ListRow(QStringLiteral("folder_outlined"), rowTitle(location),
                                location.available ? path : QStringLiteral("Reconnect access\n") + path, remove, rows);
        row->setObjectName(QStringLiteral("location-") + QString::fromStdString(location.id));
        // The handlers run long after the constructor, when the caller's vector and the actions
        // parameter may be gone, so they capture copies of the id, the location and the callbacks.
        const std::string id = location.id;
        connect(remove, &QToolButton::clicked, this, [this, id, forget = actions.forget] {
            closeThen([forget, id] {
                if (forget)
                    forget(id);
            });
        });
        // canReconnect is an optional filter: when it is not set, each unavailable location can be
        // reconnected as long as reconnect itself is set.
        if (!location.available && actions.reconnect && (!actions.canReconnect || actions.canReconnect(location))) {
            connect(row, &ListRow::clicked, this, [this, location, reconnect = actions.reconnect] {
                closeThen([reconnect, location] { reconnect(location); });
            });
        }
        rowsLayout->addWidget(row);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of rows, which was created without a parent. The layout is
    // already installed by now, as setWidget needs it to size and show the content.
    scroll->setWidget(rows);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);
    column->addWidget(title);
    column->addWidget(intro);
    // The stretch gives spare height to the list, so the texts above and the buttons below keep
    // their size.
    column->addWidget(scroll, 1);
    // The first (main) action answers Enter; none of them removes anything.
    bool first = true;
    // The default goes to whichever button is added first, not to a fixed one. If a home folder is
    // already available, "Add project folder" takes it when its action is set. The captures by
    // reference are used only while the constructor runs; the click handler holds its own copy of
    // the action.
    auto addButton = [&](QPushButton* button, const QString& name, std::function<void()> action) {
        button->setObjectName(name);
        button->setDefault(first);
        first = false;
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, action] { closeThen(action); });
    };
    if (!hasHome && actions.chooseHomeFolder)
        addButton(makeFilledButton(QStringLiteral("Choose home folder")), QStringLiteral("choose-home-folder"),
                  actions.chooseHomeFolder);
    if (actions.addProjectFolder)
        addButton(makeOutlinedButton(QStringLiteral("Add project folder")), QStringLiteral("add-project-folder"),
                  actions.addProjectFolder);
    if (actions.addFolder)
        addButton(makeOutlinedButton(QStringLiteral("Add folder")), QStringLiteral("add-folder"), actions.addFolder);
    if (actions.addApplicationsFolder)
        addButton(makeOutlinedButton(QStringLiteral("Add Applications folder")),
                  QStringLiteral("add-applications-folder"), actions.addApplicationsFolder);
    setMinimumWidth(420);
    keepDialogInWindow(this);
}

// Gives null for a button that was left out because its action was not set or a home folder was
// already available.
QPushButton* SavedFoldersSheet::button(const QString& objectName) const { return findChild<QPushButton*>(objectName); }

// The timer is tied to the parent when there is one, because a sheet that deletes itself on close
// could take a timer of its own with it. If the parent is destroyed before the timer fires, the
// action is dropped. The action is copied into the lambda and so does not depend on the sheet.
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

SavedFoldersSheet* showSavedFoldersSheet(QWidget* context, const std::vector<DesktopLocation>& locations,
                                         SavedFoldersActions actions)
{
    auto* sheet = new SavedFoldersSheet(locations, std::move(actions), context);
    // The returned pointer is valid only until the sheet closes, and the caller must not delete it
    // later.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    // open returns at once, so the outcome reaches the caller through the callbacks and not
    // through a result here.
    sheet->open();
    return sheet;
}

}  // namespace bn
