/*
 * Lays out the desktop settings page and keeps its "Saved access" row and the saved folders sheet
 * in step with two watched controllers. A click on the row asks the build-cache controller to
 * load, and the sheet opens only after a loaded, idle state is seen. The sheet's actions are
 * wrapped so that their messages come back to this page as snackbars. Two flags carry a request
 * across asynchronous work: `sheetWanted_` for the sheet to open and `outcomeWanted_` for the
 * message to show. Both are settled in `renderCaches`, or at once when no waiting is needed.
 */
#include "app/features/settings/presentation/DesktopSettingsScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductPanel.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/build_caches/application/BuildCacheController.h"
#include "app/features/build_caches/presentation/SavedFoldersActions.h"
#include "app/features/build_caches/presentation/SavedFoldersSheet.h"
#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"
#include "app/features/settings/presentation/VersionLine.h"
#include "app/services/Clocks.h"

namespace bn {

namespace {

constexpr int kSectionGap = 20;

// A panel of the page: its title above its rows.
ProductPanel* titledPanel(const QString& objectName, const QString& title, const QList<QWidget*>& rows)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto* heading = new QLabel(title, content);
    applyTextStyle(heading, TextStyle::TitleMedium, AppTheme::colors().onSurface);
    heading->setContentsMargins(16, 16, 16, 4);
    column->addWidget(heading);
    for (QWidget* row : rows)
        column->addWidget(row);
    // The panel adds no margins of its own; the heading brings its own 16 px inset.
    auto* panel = new ProductPanel(content, QMargins());
    panel->setObjectName(objectName);
    return panel;
}

}  // namespace

// Counts only the available grants. Three grants with one available give "1 connected location";
// grants that are all unavailable give "0 connected locations", not the prompt for an empty list.
QString DesktopSettingsScreen::savedAccessSubtitle(const std::vector<FolderGrant>& locations)
{
    if (locations.empty())
        return QStringLiteral("Choose a folder to get started.");
    const auto available =
        std::count_if(locations.begin(), locations.end(), [](const FolderGrant& l) { return l.available; });
    return QStringLiteral("%1 connected %2")
        .arg(available)
        .arg(available == 1 ? QStringLiteral("location") : QStringLiteral("locations"));
}

DesktopSettingsScreen::DesktopSettingsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      caches_(container.notifier(buildCacheControllerProvider))
{
    setObjectName(QStringLiteral("desktop-settings"));
    const auto& colors = AppTheme::colors();

    auto* page = new PageContent(this);
    page->setMaxWidth(kMaxWidth);
    page->columnLayout()->setSpacing(kSectionGap);

    auto* header = new ProductHeader(QStringLiteral("Settings"));
    notice_ = new LocalSaveNotice(container);

    // The subtitle for an empty list is a placeholder until the library watch below supplies the
    // real grants.
    savedAccess_ = new ListRow(QStringLiteral("folder_outlined"), QStringLiteral("Saved access"),
                               savedAccessSubtitle({}), new AppIcon(QStringLiteral("chevron_right"), 18));
    savedAccess_->setObjectName(QStringLiteral("saved-access"));
    connect(savedAccess_, &ListRow::clicked, this, &DesktopSettingsScreen::openSavedAccess);

    privacy_ = new ListRow(QStringLiteral("lock_outline"),
                           QStringLiteral("Files are processed on this ") + desktopDeviceName(),
                           QStringLiteral("You choose every removal."));
    privacy_->setObjectName(QStringLiteral("privacy-row"));
    privacy_->setFocusPolicy(Qt::NoFocus);  // it only states a fact
    readPrivacy_ = makeTextButton(QStringLiteral("Read about privacy"));
    readPrivacy_->setObjectName(QStringLiteral("read-privacy"));
    connect(readPrivacy_, &QPushButton::clicked, this, &DesktopSettingsScreen::showPrivacy);
    // The wrapper lets the button keep its own width at the left, instead of being stretched
    // across the panel by the column.
    auto* readRow = new QWidget;
    auto* readLayout = new QVBoxLayout(readRow);
    readLayout->setContentsMargins(8, 0, 16, 0);
    readLayout->addWidget(readPrivacy_, 0, Qt::AlignLeft);

    version_ = new QLabel(appVersionLine());
    version_->setObjectName(QStringLiteral("version-line"));
    version_->setAlignment(Qt::AlignHCenter);
    applyTextStyle(version_, TextStyle::BodySmall, colors.onSurfaceVariant);

    page->addWidget(header);
    page->addWidget(notice_);
    page->addWidget(titledPanel(QStringLiteral("folders-panel"), QStringLiteral("Folders"), {savedAccess_}));
    page->addWidget(
        titledPanel(QStringLiteral("privacy-panel"), QStringLiteral("Privacy & control"), {privacy_, readRow}));
    page->addWidget(version_);
    page->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    container.watch(desktopLibraryControllerProvider, this, [this](const auto& library) {
        libraryBusy_ = library->busy;
        savedAccess_->setSubtitle(savedAccessSubtitle(library->locations));
        renderRow();
    });
    container.watch(buildCacheControllerProvider, this, [this](const auto& state) { renderCaches(state); });
}

// The state is stored first because `renderRow` reads it. An open sheet then gets the new
// locations, a waiting request may open the sheet, and a finished action reports its message last.
void DesktopSettingsScreen::renderCaches(const std::shared_ptr<const BuildCacheState>& state)
{
    cachesState_ = state;
    renderRow();
    if (sheet_)
        sheet_->setLocations(state->locations);
    showSheetWhenLoaded();
    // While the operation is still busy the flag stays set, so a later state reports the final
    // message rather than one from halfway.
    if (outcomeWanted_ && !state->busy)
        reportOutcome();
}

void DesktopSettingsScreen::renderRow()
{
    // The grants are not touched while a scan, removal or load runs.
    const bool busy = libraryBusy_ || (cachesState_ && cachesState_->controlsBusy());
    // Disabling the row also blocks `openSavedAccess` when it is called directly, since that
    // method tests `isEnabled()`.
    savedAccess_->setEnabled(!busy);
}

// Ignored while the row is disabled, the sheet exists or an earlier request is waiting, so a
// double click neither loads twice nor opens two sheets.
void DesktopSettingsScreen::openSavedAccess()
{
    if (!savedAccess_->isEnabled() || sheet_ || sheetWanted_)
        return;
    // Set before `load()`, so that a state arriving during that call already finds the request.
    sheetWanted_ = true;
    // The sheet lists the grants as the host has them now.
    caches_->load();
    // Covers the case where the state is already loaded and idle after the call. If the request
    // was met meanwhile, the flag is down and this does nothing.
    showSheetWhenLoaded();
}

// Called from both the click and every build-cache state; it acts only when a request is waiting
// and the grants are loaded and idle.
void DesktopSettingsScreen::showSheetWhenLoaded()
{
    const auto& state = *caches_->state();
    if (!sheetWanted_ || !state.loaded || state.busy)
        return;
    // Cleared before the timer is queued, so further states arriving in between cannot queue a
    // second sheet.
    sheetWanted_ = false;
    // The zero delay opens the sheet from the event loop, not from inside a state notification.
    // With `this` as context, the timer does not fire once the page is destroyed.
    QTimer::singleShot(0, this, [this] {
        // Conditions may have changed since the timer was queued. If the page is hidden by now the
        // request is dropped, and it takes another click to open the sheet.
        if (sheet_ || !isVisible())
            return;
        sheet_ =
            showSavedFoldersSheet(this, caches_->state()->locations, reportingOutcomes(savedFoldersActions(caches_)));
    });
}

// The Build caches page shows what became of a grant change in its status
// line; this page has none, so a message the change leaves (it failed, it
// was refused while another operation ran, some locations need access again)
// shows in a snackbar.
SavedFoldersActions DesktopSettingsScreen::reportingOutcomes(SavedFoldersActions actions)
{
    // Replaces an action with a wrapper around it. The inner lambda is generic because the actions
    // may take different arguments, and an action that is not set stays unset.
    auto follow = [self = QPointer<DesktopSettingsScreen>(this)](auto& action) {
        if (!action)
            return;
        // The page is held by QPointer and tested again after the inner call, as it may be
        // destroyed while the action runs.
        action = [self, inner = std::move(action)](const auto&... arguments) {
            const auto before = self ? self->caches_->state() : nullptr;
            inner(arguments...);
            if (self)
                self->followOutcome(before);
        };
    };
    follow(actions.forget);
    follow(actions.reconnect);
    follow(actions.chooseHomeFolder);
    follow(actions.addProjectFolder);
    follow(actions.addFolder);
    follow(actions.addApplicationsFolder);
    return actions;
}

// Compares state pointers to tell what the action did. Busy means the report waits for
// `renderCaches`; a different pointer means a new state was published and the action is over; the
// same pointer means nothing changed, so an old message is not shown again.
void DesktopSettingsScreen::followOutcome(const std::shared_ptr<const BuildCacheState>& before)
{
    const auto now = caches_->state();
    if (now->busy)
        outcomeWanted_ = true;  // reported when it ends
    else if (now != before)
        reportOutcome();  // refused or finished at once
}

// The flag is cleared even when nothing is shown, so a message that ends on a hidden page is
// dropped rather than shown later. An empty message means there is nothing to tell.
void DesktopSettingsScreen::reportOutcome()
{
    outcomeWanted_ = false;
    const QString message = caches_->state()->message;
    if (!message.isEmpty() && isVisible())
        showSnackbar(this, message, container_.read(oneShotTimerProvider));
}

// The device and bin names are filled in from the platform helpers, so the wording follows the
// system the page runs on.
InformationSheet* DesktopSettingsScreen::showPrivacy()
{
    auto* text = new QLabel(QStringList{
        QStringLiteral("File analysis stays on this %1. Your scan index and chosen folders are saved locally. No file "
                       "contents are uploaded to BrightNook.")
            .arg(desktopDeviceName()),
        QStringLiteral("Move to %1 supports session Undo. Permanent deletion cannot be undone. Last-opened history "
                       "may be unavailable.")
            .arg(desktopBinName()),
    }
                                .join(QStringLiteral("\n\n")));
    text->setObjectName(QStringLiteral("privacy-text"));
    text->setWordWrap(true);
    applyTextStyle(text, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    return showInformationSheet(this, QStringLiteral("Your privacy"), text);
}

PageFactory desktopSettingsPageFactory(ProviderContainer& container)
{
    // The factory and the screens it makes keep using this container without owning it, so it must
    // outlive them.
    ProviderContainer* shared = &container;
    return [shared](const NavigationActions&, QWidget* parent) -> QWidget* {
        return new DesktopSettingsScreen(*shared, parent);
    };
}

}  // namespace bn
