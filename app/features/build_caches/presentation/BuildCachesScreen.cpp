/*
 * Draws the state of the shared build-cache controller and sends the user's clicks back to it. The
 * constructor builds the widgets, then watches the controller; each published state goes through
 * render(), which updates the parts and rebuilds the folder list when something the list shows has
 * changed. The desktop library's state is watched as well, but only the progress panel uses it.
 * Rows are made over several event-loop turns, so rowFolders_ and the row model are replaced
 * together and a row number keeps pointing at its folder. Work that must wait for layout or for
 * the current call to end goes through zero-delay timers.
 */
#include "app/features/build_caches/presentation/BuildCachesScreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/utils/CountText.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/AppSpace.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/FilterBar.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageHeaders.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductSelectionBar.h"
#include "app/core/widgets/Scrim.h"
#include "app/features/build_caches/presentation/BuildCacheFolderRow.h"
#include "app/features/build_caches/presentation/BuildCacheSummaryCard.h"
#include "app/features/build_caches/presentation/SavedFoldersActions.h"
#include "app/features/build_caches/presentation/SavedFoldersSheet.h"
#include "app/features/desktop_shared/presentation/BuildCacheScanPanel.h"
#include "app/features/desktop_shared/presentation/DesktopRemovalDialog.h"
#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/features/file_library/application/DesktopLibraryMessages.h"
#include "app/features/file_library/application/LibraryScanPanel.h"
#include "base/Paths.h"

namespace bn {

namespace {

const char* const kRemovalNote =
    "Close active builds first. Projects will rebuild and may download dependencies again.";

// "myapp/build": a folder as its project names it.
QString folderName(const GeneratedFolder& folder)
{
    // When relativeInside gives nothing, the folder's last component stands in: project /src/app
    // with folder /tmp/out becomes "app/out".
    const std::optional<std::string_view> relative = relativeInside(folder.path, folder.project);
    const std::string_view inside = relative ? *relative : lastComponent(folder.path);
    return QString::fromStdString(std::string(lastComponent(folder.project)) + "/" + std::string(inside));
}

// Compares position by position, so the same folders in another order count as different. That is
// wanted here, because the rows follow the order of the list.
bool sameFolders(const std::vector<GeneratedFolder>& a, const std::vector<GeneratedFolder>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].bytes != b[i].bytes || a[i].files != b[i].files
            || a[i].complete != b[i].complete || a[i].stamp != b[i].stamp || a[i].kind != b[i].kind)
            return false;
    }
    return true;
}

// Whether the folder list would look the same for both states.
bool sameList(const BuildCacheState& a, const BuildCacheState& b)
{
    // Only the presence of scannedAt is compared, since renderEmpty() asks no more than whether a
    // scan has taken place; a newer time alone does not rebuild the rows. Both busy and
    // controlsBusy() are needed: the first decides about the empty panel, the second whether rows
    // can be ticked.
    return a.filter == b.filter && a.selected == b.selected && a.errors == b.errors && a.blocked == b.blocked
           && a.controlsBusy() == b.controlsBusy() && a.busy == b.busy
           && a.scannedAt.has_value() == b.scannedAt.has_value() && sameFolders(a.folders, b.folders);
}

}  // namespace

// The order matters. Every widget that render() touches is made before the first watch() call,
// because render() uses them without null checks. The page attaches to the controller before it
// watches, and the load and any scan request come last, when their states can already be drawn.
BuildCachesScreen::BuildCachesScreen(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent),
      controller_(container.notifier(buildCacheControllerProvider)),
      scanRequest_(options.scanRequest),
      reloadOnResume_(options.reloadOnResume),
      pendingManage_(options.manageLocations)
{
    setObjectName(QStringLiteral("desktop-screen"));
    content_ = new PageContent(this);
    content_->setMaxWidth(AppSpace::kWideContentMaxWidth);
    auto* column = content_->columnLayout();
    column->setSpacing(16);
    if (options.onBack) {
        auto* back = makeBackButton();
        back->setObjectName(QStringLiteral("back-button"));
        // The callback is copied into the connection, because options is gone once the constructor
        // returns.
        connect(back, &QToolButton::clicked, this, [onBack = options.onBack] { onBack(); });
        column->addWidget(back, 0, Qt::AlignLeft);
    }

    column->addWidget(makeHeader());
    makeStatus(column);
    makeFilters(column);
    column->addWidget(makeList());
    content_->addStretch();

    // Starts with no text and no actions; renderSelection() supplies them and hides the bar while
    // nothing is selected.
    selectionBar_ = new ProductSelectionBar(QString(), QStringLiteral("Review selection"), {}, {});

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(content_, 1);
    // Placed in the outer layout, below content_, so that it is not part of the column of page
    // content.
    page->addWidget(selectionBar_);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            onApplicationActive();
    });

    page_ = controller_->attachPage();
    container.watch(buildCacheControllerProvider, this, [this](const auto& state) { render(state); });
    // The library scan that follows a folder scan, and the library's own
    // comparisons and removals, show their progress here too.
    if (controller_->hasLibrary())
        container.watch(desktopLibraryControllerProvider, this,
                        [this](const std::shared_ptr<const DesktopLibraryState>& state) {
                            // Kept in a member because render() redraws the panel too and needs
                            // the latest library state, whichever of the two watches fires.
                            library_ = state;
                            if (!closing_)
                                renderPanel(*controller_->state());
                        });
    controller_->load();
    // scanRequest_ already holds this number, so setting the property to the same value later does
    // not ask for a second scan.
    if (scanRequest_ > 0)
        controller_->requestScan(scanRequest_);
}

// Keeps the two buttons in members. While the controller is busy, render() turns folders_ off, as
// grants should not change then; info_ stays usable.
ProductHeader* BuildCachesScreen::makeHeader()
{
    const auto& colors = AppTheme::colors();
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    folders_ = makeOutlinedButton(QStringLiteral("Folders"));
    folders_->setObjectName(QStringLiteral("folders-button"));
    folders_->setIcon(appQIcon(QStringLiteral("folder_outlined"), colors.primary, 18));
    connect(folders_, &QPushButton::clicked, this, &BuildCachesScreen::manageLocations);
    info_ = makeIconButton(QStringLiteral("info_outline"), QStringLiteral("About %1 cleanup").arg(desktopDeviceName()));
    info_->setObjectName(QStringLiteral("info-button"));
    connect(info_, &QToolButton::clicked, this, &BuildCachesScreen::showInformation);
    actionRow->addWidget(folders_);
    actionRow->addWidget(info_);
    header_ = new ProductHeader(QStringLiteral("Build caches"),
                                QStringLiteral("Review generated data from your projects."), actions);
    return header_;
}

// Creates the parts without deciding what they show: text, visibility and enabled state come from
// render() and renderPanel(). The three signals go straight to the controller's scan(), stop() and
// restore(), and the page changes when the resulting state is published.
void BuildCachesScreen::makeStatus(QVBoxLayout* column)
{
    const auto& colors = AppTheme::colors();
    summary_ = new BuildCacheSummaryCard;
    connect(summary_, &BuildCacheSummaryCard::scanClicked, this, [this] { controller_->scan(); });
    column->addWidget(summary_);

    panel_ = new BuildCacheScanPanel;
    connect(panel_, &BuildCacheScanPanel::stopClicked, this, [this] { controller_->stop(); });
    column->addWidget(panel_);

    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("status-message"));
    message_->setWordWrap(true);
    applyTextStyle(message_, TextStyle::BodyMedium, colors.onSurfaceVariant);

    undo_ = makeTextButton(QStringLiteral("Undo move"));
    undo_->setObjectName(QStringLiteral("undo-button"));
    undo_->setIcon(appQIcon(QStringLiteral("undo"), colors.primary, 18));
    connect(undo_, &QPushButton::clicked, this, [this] { controller_->restore(); });
    // The outcome and its "Undo move" side by side, as on the library reviews.
    auto* outcomeRow = new QHBoxLayout;
    outcomeRow->setContentsMargins(0, 0, 0, 0);
    outcomeRow->setSpacing(8);
    outcomeRow->addWidget(message_, 1);
    // The message takes the spare width and may wrap over several lines; aligning to the top keeps
    // the button beside the first of them.
    outcomeRow->addWidget(undo_, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addLayout(outcomeRow);
}

void BuildCachesScreen::makeFilters(QVBoxLayout* column)
{
    sectionTitle_ = new SectionTitle(QStringLiteral("Generated folders"));
    column->addWidget(sectionTitle_);
    QList<QWidget*> chips;
    for (const QString& chip : build_cache_filter::chips()) {
        auto* button = makeChip(chip);
        button->setObjectName(QStringLiteral("chip-") + chip);
        // Qt flips a checkable button on each click, even when the filter it stands for is already
        // active, so the check mark has to be set again from the state afterwards.
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, chip] {
            controller_->setFilter(chip);
            render(controller_->state());  // keeps the chip's check mark in step when nothing changed
        });
        chips.append(button);
    }
    auto* strip = new FilterStrip(chips);
    chipRow_ = strip;
    column->addWidget(strip);
}

// Sets up the chain behind the list: rowBuild_ makes the rows, rows_ holds them, view_ shows them,
// and rowFolders_ leads from a row number back to its folder. The view and the empty panel share
// one container; renderList() and renderEmpty() decide which of them is visible.
QWidget* BuildCachesScreen::makeList()
{
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("folder-list"));
    auto* listLayout = new QVBoxLayout(list_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    rows_ = new CardRowModel(this);
    rowBuild_ = new SlicedRowBuild(this);
    view_ = new CardListView;
    view_->setObjectName(QStringLiteral("folder-view"));
    view_->setAccessibleName(QStringLiteral("Generated folders"));
    view_->setCardModel(rows_);
    connect(rows_, &CardRowModel::toggleRequested, this, [this](int row, bool on) {
        // The row number comes from the model, so it is checked against rowFolders_ before it is
        // used as an index.
        if (row < 0 || std::size_t(row) >= rowFolders_.size())
            return;
        controller_->setSelected(rowFolders_[std::size_t(row)].path, on);
        renderList(controller_->state());  // a refused tick goes back
    });
    empty_ = new EmptyPanel(QStringLiteral("check_circle"), QString(), QString());
    empty_->setObjectName(QStringLiteral("folders-empty"));
    empty_->hide();
    listLayout->addWidget(view_);
    listLayout->addWidget(empty_);
    return list_;
}

BuildCachesScreen::~BuildCachesScreen()
{
    // Leaving may stop a running scan or cleanup, which publishes a new state:
    // nothing of this page may draw it any more.
    closing_ = true;
    page_.cancel();
}

// Only a number above the last one counts: after 3, another 3 or a 2 is ignored and a 4 asks for a
// scan. The call is put off to the next turn, and the lambda reads scanRequest_ when it runs, so
// it sends the number that is current then.
void BuildCachesScreen::setScanRequest(int request)
{
    if (request <= scanRequest_)
        return;
    scanRequest_ = request;
    QTimer::singleShot(0, this, [this] { controller_->requestScan(scanRequest_); });
}

void BuildCachesScreen::onApplicationActive()
{
    // A sheet or dialog open over the page (the saved folders, the removal
    // choice, an information sheet) means the page is not what the user is
    // looking at.
    QWidget* modal = QApplication::activeModalWidget();
    // A modal widget that is the page's own window does not count as covering it, hence the
    // comparison with window().
    if ((sheet_ && sheet_->isVisible()) || (modal && modal != window()) || Scrim::covers(window()))
        return;
    const auto& state = *controller_->state();
    // Waiting for loaded avoids a second load on top of the first, and controlsBusy() keeps a
    // reload from cutting into running work. A page that is not visible skips the reload.
    if (reloadOnResume_ && isVisible() && state.loaded && !state.controlsBusy())
        controller_->load();
}

// Redraws the page from one published state. The small parts are set each time; the list, which
// may have thousands of rows, is rebuilt only when sameList() finds a difference from shown_. For
// that reason shown_ is replaced after the comparison and not before it.
void BuildCachesScreen::render(const std::shared_ptr<const BuildCacheState>& statePtr)
{
    if (closing_)
        return;
    const BuildCacheState& state = *statePtr;
    const bool busy = state.controlsBusy();
    folders_->setEnabled(!busy);
    summary_->render(state);
    renderPanel(state);
    message_->setText(state.message);
    message_->setVisible(!state.message.isEmpty());
    undo_->setVisible(!state.undoRecords.empty());
    undo_->setEnabled(!busy);
    sectionTitle_->setVisible(!state.folders.empty());
    chipRow_->setVisible(!state.folders.empty());
    // A chip's label is also its filter value, so comparing the text with the state's filter
    // leaves just the active chip checked.
    for (auto* chip : chipRow_->findChildren<QPushButton*>())
        chip->setChecked(chip->text() == state.filter);
    // shown_ is null on the first call, which forces the first build of the list.
    if (!shown_ || !sameList(*shown_, state))
        renderList(statePtr);
    renderSelection(state);
    revealOutcome(state);
    if (sheet_)
        sheet_->setLocations(state.locations);  // a grant made elsewhere shows at once
    shown_ = statePtr;

    // Waits for the first finished load so that the sheet opens with the saved grants. The flag is
    // cleared before the timer is set; otherwise each further state arriving in the meantime would
    // queue another opening. The timer lets this render finish first.
    if (pendingManage_ && state.loaded && !state.busy) {
        pendingManage_ = false;
        QTimer::singleShot(0, this, &BuildCachesScreen::manageLocations);
    }
}

// False without a library state, while the library is idle, and during its reading and access
// stages, so those short stages never take over the progress panel.
bool BuildCachesScreen::libraryWorking() const
{
    if (!library_ || !library_->busy)
        return false;
    return library_->stage != library_text::readingStage() && library_->stage != library_text::accessStage();
}

// Picks the panel's content from the two states; the first matching case wins. The library case
// within a scan must stand before the plain scan case, whose condition it narrows. For example,
// busy and scanning with the library at work shows the library's stage with "Stop scan", while an
// idle controller with the library at work shows the same stage with no way to stop it from here.
void BuildCachesScreen::renderPanel(const BuildCacheState& state)
{
    BuildCacheScanPanelModel model;
    if (state.busy && state.scanning && libraryWorking()) {
        // The library scan after the folder scan: its stage and counts; Stop
        // stops the whole scan.
        model = libraryScanPanelModel(*library_);
        model.stoppable = true;
        model.stopLabel = QStringLiteral("Stop scan");
    } else if (state.busy && state.scanning) {
        model.title = QStringLiteral("Scanning build caches");
        model.activity = state.activity;
        model.stoppable = true;
        model.stopLabel = QStringLiteral("Stop scan");
    } else if (state.removing()) {
        model.title = state.removalStage;
        ScanActivity current;
        // Without a current path the activity stays empty, so the panel is not given a blank
        // entry.
        if (!state.currentPath.isEmpty())
            current.paths = QStringList{state.currentPath};
        model.activity = current;
        model.processed = state.processed;
        model.total = state.total;
        model.unitLabel = QStringLiteral("folders");
        model.indeterminate = true;
        model.stoppable = true;
        model.stopLabel = QStringLiteral("Stop cleanup");
    } else if (libraryWorking()) {
        // Started elsewhere (a review's comparison or removal): stopped there.
        model = libraryScanPanelModel(*library_);
        model.stoppable = false;
    } else {
        panel_->setVisible(false);
        return;
    }
    panel_->setModel(model);
    // After a stop has been requested the button stays off until a state arrives without that
    // request, so one stop is not asked for twice.
    panel_->stopButton()->setEnabled(!state.stopRequested);
    panel_->setVisible(true);
}

void BuildCachesScreen::renderList(const std::shared_ptr<const BuildCacheState>& statePtr)
{
    // Held by shared pointers, like the state, because the callbacks below run in later turns,
    // when the controller may have published something newer. They must go on reading the list
    // they started with.
    auto shown = std::make_shared<const std::vector<GeneratedFolder>>(statePtr->shownFolders());
    const bool busy = statePtr->controlsBusy();
    // The same folders as the rows shown: only ticks and outcomes change.
    const bool sameTexts = shown->size() == rowFolders_.size()
                           && std::equal(shown->begin(), shown->end(), rowFolders_.begin(), build_cache_row::sameTexts);
    // A scan of thousands of folders: the rows are made a slice per event-loop
    // turn and shown together; the list keeps its rows until then.
    rowBuild_->start(
        shown->size(),
        [this, statePtr, shown, busy, sameTexts](std::size_t i) {
            const BuildCacheState& state = *statePtr;
            const auto& folder = (*shown)[i];
            const auto error = state.errors.find(folder.path);
            // A row can be ticked only when the controls are free and the state allows this
            // folder. With sameTexts the existing row is passed along so its texts can be reused;
            // the index fits because old and new folders were matched pair by pair.
            return build_cache_row::make(
                folder, state.selected.count(folder.path) != 0, !busy && state.selectable(folder),
                error == state.errors.end() ? QString() : error->second, sameTexts ? &rows_->row(int(i)) : nullptr);
        },
        [this, statePtr, shown](std::vector<CardRow> rows) {
            // Rows, rowFolders_ and the empty panel change in this one callback. If rowFolders_
            // were replaced earlier, a click during the build would select the folder of a row
            // that is not on screen yet.
            rows_->setRows(std::move(rows));
            view_->setVisible(!shown->empty());
            rowFolders_ = *shown;
            renderEmpty(*statePtr);
        });
}

// Goes by rowFolders_, the folders really shown, so it has to run after that has been replaced.
// The panel appears only after a scan, when nothing is running. With 12 folders found but none in
// the chosen category it suggests another category; with none found at all it suggests another
// location or scan.
void BuildCachesScreen::renderEmpty(const BuildCacheState& state)
{
    const bool wanted = rowFolders_.empty() && state.scannedAt && !state.busy;
    if (wanted) {
        const bool none = state.folders.empty();
        empty_->titleLabel()->setText(none ? QStringLiteral("No generated folders found")
                                           : QStringLiteral("No folders in this category"));
        empty_->messageLabel()->setText(none ? QStringLiteral("Add another project location or scan again.")
                                             : QStringLiteral("Choose another category."));
    }
    empty_->setVisible(wanted);
}

// A removal started from far down the list shows its progress, and then its
// outcome and "Undo move", at the top of the page: bring them into view when
// they appear.
void BuildCachesScreen::revealOutcome(const BuildCacheState& state)
{
    // removalShown_ makes each scroll happen once per removal. The first removing state sets it
    // and targets the panel, later progress leaves the page where the user has put it, and the
    // first state that is no longer busy clears it and targets the outcome.
    QWidget* target = nullptr;
    if (state.removing() && !removalShown_) {
        removalShown_ = true;
        target = panel_;
    } else if (!state.busy && removalShown_) {
        removalShown_ = false;
        target = message_;
    }
    if (!target)
        return;
    // After the layout has placed what just appeared.
    QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(target)] {
        // By this turn the widget may be gone or hidden again. A removal that ends with an empty
        // message hides the label, and then the page does not scroll.
        if (!target || !target->isVisibleTo(this))
            return;
        // The button is brought into view first and the message last, so the message has the final
        // say on the scroll position.
        if (target == message_ && undo_->isVisibleTo(this))
            content_->ensureWidgetVisible(undo_, 0, 16);
        content_->ensureWidgetVisible(target, 0, 16);
    });
}

// Runs for each state, since the size and the actions depend on more than the number of ticks.
// With nothing selected the bar is hidden and its old text is left alone, as it is rewritten
// before the bar shows again.
void BuildCachesScreen::renderSelection(const BuildCacheState& state)
{
    selectionBar_->setVisible(!state.selected.empty());
    if (state.selected.empty())
        return;
    selectionBar_->setSummary(QStringLiteral("%1 selected · %2")
                                  .arg(localeNumber(qint64(state.selected.size())))
                                  .arg(formatBytes(state.selectedBytes())));
    const bool busy = state.controlsBusy();
    // While the controls are busy both actions are replaced with empty ones, so the selection
    // cannot be cleared or reviewed in the middle of a scan or removal.
    selectionBar_->setDeselectAction(busy ? ProductSelectionBar::Action() : [this] { controller_->clearSelection(); });
    selectionBar_->setReviewAction(busy ? ProductSelectionBar::Action() : [this] { reviewSelection(); });
}

// Asks the controller what would be removed, shows the choice, and passes on the answer. remove()
// receives only the choice and not the targets, so the controller itself must know which folders
// prepareRemoval() settled on. With no targets no dialog opens.
void BuildCachesScreen::reviewSelection()
{
    const auto targets = controller_->prepareRemoval();
    if (targets.empty())
        return;
    qint64 bytes = 0;
    // The sum stops at the limit of the type instead of overflowing.
    for (const auto& target : targets)
        bytes = saturatingAdd(bytes, target.bytes);
    const int count = int(targets.size());
    // A single folder is named in the question, such as "myapp/build"; for two or more the name
    // stays empty and the count with "folders" is used.
    const QString name = count == 1 ? folderName(targets.front()) : QString();
    chooseDesktopRemoval(this, true, bytes, count, QString::fromUtf8(kRemovalNote),
                         count == 1 ? QStringLiteral("folder") : QStringLiteral("folders"), name,
                         [self = QPointer<BuildCachesScreen>(this)](std::optional<DesktopRemovalChoice> choice) {
                             // The answer comes later, when the page may already be closed, which
                             // the guarded pointer detects. An empty choice means that nothing is
                             // removed.
                             if (self && choice)
                                 self->controller_->remove(*choice);
                         });
}

// Opens one sheet at a time. The sheet deletes itself on closing, which resets sheet_ to null and
// allows the next opening; while it is open, render() keeps its locations current.
void BuildCachesScreen::manageLocations()
{
    if (sheet_)
        return;
    sheet_ = showSavedFoldersSheet(this, controller_->state()->locations, savedFoldersActions(controller_));
}

void BuildCachesScreen::showInformation()
{
    auto* body = new QLabel(QStringLiteral(
        "Scans granted files, apps and known developer caches. Folder access is remembered. You review and confirm "
        "every removal. Choose Trash with session Undo, or permanent deletion without Undo. Logical sizes may differ "
        "from recovered space."));
    body->setWordWrap(true);
    applyTextStyle(body, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    showInformationSheet(this, QStringLiteral("%1 cleanup").arg(desktopDeviceNameCapitalized()), body);
}

}  // namespace bn
