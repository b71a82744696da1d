// The Build caches page: needs-access and empty states, the scan panel, the
// folder list with chips and selection bar, the removal choice dialogs, the
// shell's scan request property and Undo across page re-creation.
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "app/core/theme/AppTheme.h"
#include "app/core/theme/FocusRing.h"

#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductSelectionBar.h"
#include "app/features/build_caches/presentation/BuildCacheSummaryCard.h"
#include "app/features/build_caches/presentation/BuildCachesPage.h"
#include "app/features/build_caches/presentation/BuildCachesScreen.h"
#include "app/features/build_caches/presentation/ForgetAccessDialog.h"
#include "app/features/build_caches/presentation/SavedFoldersSheet.h"
#include "app/features/desktop_shared/presentation/BuildCacheScanPanel.h"
#include "app/features/desktop_shared/presentation/DesktopRemovalDialog.h"
#include "app/features/file_library/application/DesktopLibraryController.h"
#include "tests/app/build_cache_fakes.h"
#include "tests/app/desktop_library_fakes.h"

using namespace bn;
using bntest::folder;
using bntest::location;

namespace {

// One row of the page's folder list, read through its model and clicked
// through its view like a user would.
struct FolderRow {
    // Not owned; the page must outlive the row.
    BuildCachesScreen* page;
    int row;

    // Reads the model afresh on each call. After a filter change or a removal the same row number
    // can mean another folder, so tests call cards() again instead of keeping old rows.
    const CardRow& data() const { return page->folderModel()->row(row); }
    QString key() const { return data().key; }
    QString title() const { return data().title; }
    // The first line of a card holds size and file count, the second the path; value() gives an
    // empty string when a line is missing.
    QString size() const { return data().lines.value(0); }
    QString path() const { return data().lines.value(1); }
    QString error() const { return data().error; }
    bool checked() const { return data().checked; }
    bool enabled() const { return data().checkable; }
    // A click on the tick.
    void click() const
    {
        // Row and tick rectangles are in viewport coordinates, so the click goes to the viewport
        // and not to the view itself.
        CardListView* view = page->folderView();
        const QRect tick = view->cardDelegate()->checkRect(view->rowRect(row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tick.center());
    }
};

}  // namespace

// Drives the real page and controllers over fake gateways, one fresh set per test. Most tests fill
// gateway->setup, create a page, call waitIdle() and then compare what the widgets show with what
// the gateway was asked to do. Pages are locals of the test and refer to the container, so they
// must be gone before cleanup() resets it.
class BuildCachesPageTest : public QObject {
    Q_OBJECT

    std::shared_ptr<bntest::FakeBuildCacheGateway> gateway;
    // Tests drive a folder scan by hand: wait for `runs` to grow, send progress(), then end it
    // with complete().
    std::shared_ptr<bntest::FakeFolderScanRunner> runner;
    std::unique_ptr<ProviderContainer> container;
    const std::string home = "/home/ada";

    // The page is shown because isVisible() stays false for children of a hidden window, and mouse
    // clicks need real geometry.
    std::unique_ptr<BuildCachesScreen> makePage(BuildCachesScreen::Options options = {})
    {
        auto page = std::make_unique<BuildCachesScreen>(*container, std::move(options));
        page->resize(1000, 900);
        page->show();
        return page;
    }
    // Events run first so that queued work can set the busy flag; polling at once could see the
    // idle state from before the work began. The second round lets the widgets catch up with the
    // final state. A timeout here leaves this helper alone, so the calling test still goes on to
    // its next line.
    void waitIdle()
    {
        bntest::drainEvents(5);
        QTRY_VERIFY(!container->read(buildCacheControllerProvider)->busy);
        bntest::drainEvents(5);
    }
    // A snapshot: call it again after each change to see the new state.
    std::shared_ptr<const BuildCacheState> state() { return container->read(buildCacheControllerProvider); }
    QList<FolderRow> cards(BuildCachesScreen& page)
    {
        QList<FolderRow> shown;
        // A hidden list counts as empty even if its model still has rows, since the user would see
        // none.
        if (page.folderView()->isHidden())
            return shown;
        for (int row = 0; row < page.folderModel()->rowCount(); ++row)
            shown.append(FolderRow{&page, row});
        return shown;
    }
    // Looks for a visible dialog because one that has closed can remain a child of the page until
    // it is deleted. Returns null when none is open, so a result used directly, without a check,
    // relies on the dialog being there.
    DesktopRemovalDialog* openDialog(QWidget& page)
    {
        for (auto* dialog : page.findChildren<DesktopRemovalDialog*>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    // A loaded page with three stored folders of three categories.
    std::unique_ptr<BuildCachesScreen> pageWithFolders()
    {
        // Set before the page is made, so that its first load finds the folders. The sizes add up
        // to 900 + 500 + 100 = 1500 B, which the summary shows as 1.5 KiB, and the tests count on
        // this row order: app, ios, droid.
        gateway->setup.locations = {location("g1", home, "developer")};
        gateway->setup.folders = {folder(home, "app/build", 900), folder(home, "ios/build", 500, "Xcode build"),
                                  folder(home, "droid/.gradle", 100, "Gradle project cache")};
        gateway->setup.scannedAt = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
        auto page = makePage();
        waitIdle();
        return page;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function, so no grants, folders or recorded calls carry
    // over.
    void init()
    {
        gateway = std::make_shared<bntest::FakeBuildCacheGateway>();
        runner = std::make_shared<bntest::FakeFolderScanRunner>();
        // One fake stands behind both the normal and the permanent gateway, so a test finds
        // trashed folders in `removed` and deleted ones in `permanentlyRemoved` on the same
        // object.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            buildCacheGatewayProvider.overrideWithValue(gateway),
            permanentBuildCacheGatewayProvider.overrideWithValue(gateway),
            folderScanRunnerProvider.overrideWithValue(runner),
            pathPresenceProvider.overrideWithValue(std::make_shared<bntest::FakePathPresence>()),
            storageServiceProvider.overrideWithValue(std::make_shared<bntest::CountingStorageService>()),
        });
    }
    // Runs after the test function has returned, failed or not, when its local pages are already
    // destroyed.
    void cleanup() { container.reset(); }

    // The setup has no locations here, so this is the first-run look: scanning is offered, and
    // everything that depends on results is hidden.
    void needsAccessBeforeAnyGrant()
    {
        auto page = makePage();
        waitIdle();
        QCOMPARE(page->header()->titleLabel()->text(), QStringLiteral("Build caches"));
        QCOMPARE(page->summaryCard()->headlineLabel()->text(), QStringLiteral("Scan your computer"));
        QCOMPARE(page->summaryCard()->locationsLabel()->text(),
                 QStringLiteral("Allow access once. Review before removing."));
        QVERIFY(page->summaryCard()->lastScanLabel()->isHidden());
        QVERIFY(page->summaryCard()->scanButton()->isEnabled());
        QVERIFY(page->scanPanel()->isHidden());
        QVERIFY(page->chipRow()->isHidden());
        QVERIFY(page->undoButton()->isHidden());
        QVERIFY(page->selectionBar()->isHidden());
        QVERIFY(cards(*page).isEmpty());
        // Either no empty panel was created or it is hidden; both mean that the page does not
        // claim to have found nothing.
        auto* empty = page->folderList()->findChild<EmptyPanel*>();
        QVERIFY(!empty || empty->isHidden());  // nothing scanned yet
        QCOMPARE(page->findChild<QToolButton*>(QStringLiteral("info-button"))->toolTip(),
                 QStringLiteral("About computer cleanup"));
    }

    // The host could not read its settings: the card says which file and what
    // to do instead of asking for access, and a refused grant says the same.
    void unreadableSettingsReplaceTheFirstRunPrompt()
    {
        const QString notice = QStringLiteral(
            "The settings file /home/ada/.config/BrightNook/settings.json could not be read, so saved access is not "
            "used; it was kept unchanged. Fix or remove it, then open BrightNook again.");
        gateway->setup.settingsNotice = notice;
        // A grant would fail with this other text. The test expects the page to stop earlier, so
        // `grants` stays empty and the message is the notice, not this error.
        gateway->grantAnswer = Error::host("denied", "Access could not be saved. Please try again.");
        auto page = makePage();
        waitIdle();
        QCOMPARE(page->summaryCard()->locationsLabel()->text(), notice);
        QTest::mouseClick(page->summaryCard()->scanButton(), Qt::LeftButton);
        waitIdle();
        QCOMPARE(int(gateway->grants.size()), 0);  // no folder panel that could only be refused
        QVERIFY(runner->runs.empty());
        auto* message = page->findChild<QLabel*>(QStringLiteral("status-message"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), notice);
    }

    // Follows one scan from the button to a stop, with a saved location so that no access has to
    // be granted first.
    void scanningShowsThePanelWithStop()
    {
        gateway->setup.locations = {location("g1", home, "developer")};
        auto page = makePage();
        waitIdle();
        QCOMPARE(page->summaryCard()->locationsLabel()->text(), QStringLiteral("1 saved location"));
        QTest::mouseClick(page->summaryCard()->scanButton(), Qt::LeftButton);
        // The run starts some event loop turns after the click, and progress() needs a run to
        // report on.
        QTRY_COMPARE(int(runner->runs.size()), 1);
        runner->progress({home + "/app/build/out.o", home + "/app/build"}, 41);
        QVERIFY(page->scanPanel()->isVisible());
        QCOMPARE(page->scanPanel()->titleLabel()->text(), QStringLiteral("Scanning build caches"));
        QCOMPARE(page->scanPanel()->countLabel()->text(), QStringLiteral("41 items checked"));
        QCOMPARE(page->scanPanel()->progressBar()->maximum(), 0);  // running bar
        QCOMPARE(page->scanPanel()->stopButton()->text(), QStringLiteral("Stop scan"));
        // One label per reported path, each showing the last part of it: out.o comes from the
        // first path.
        const auto names = page->scanPanel()->findChildren<QLabel*>(QStringLiteral("scan-panel-path"));
        QCOMPARE(names.size(), 2);
        QCOMPARE(names[0]->text(), QStringLiteral("out.o"));
        // While a scan runs, neither a second scan nor a change of folders can be started.
        QVERIFY(!page->summaryCard()->scanButton()->isEnabled());
        QVERIFY(!page->foldersButton()->isEnabled());

        QTest::mouseClick(page->scanPanel()->stopButton(), Qt::LeftButton);
        // Stopping just raises the flag that the run reads; the scan counts as ended once the
        // runner completes, which the next line does by hand.
        QVERIFY(*runner->last().cancelled);
        runner->complete({});
        waitIdle();
        QVERIFY(page->scanPanel()->isHidden());
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("Scan stopped."));  // no results before this scan
    }

    // The library scan that follows the folder scan shows its own stage and
    // count, and the library's comparison started elsewhere shows too (it is
    // stopped where it was started).
    void panelFollowsTheLibraryAfterTheFolders()
    {
        auto library = std::make_shared<bntest::FakeLibraryGateway>();
        // Keeps the library scan open until release(), so the panel can be examined in the middle
        // of it.
        library->holdScan = true;
        const auto a = bntest::libraryEntry("a", 4), b = bntest::libraryEntry("b", 4);
        library->walk = bntest::libraryScan({a, b});
        library->setup.locations = {location("g1", home, "developer")};
        // Replaces the container from init() with one that also has the library gateways. This has
        // to happen before makePage(), since a page keeps using the container it was given.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            buildCacheGatewayProvider.overrideWithValue(gateway),
            permanentBuildCacheGatewayProvider.overrideWithValue(gateway),
            folderScanRunnerProvider.overrideWithValue(runner),
            pathPresenceProvider.overrideWithValue(std::make_shared<bntest::FakePathPresence>()),
            storageServiceProvider.overrideWithValue(std::make_shared<bntest::CountingStorageService>()),
            desktopLibraryGatewayProvider.overrideWithValue(library),
            permanentDesktopLibraryGatewayProvider.overrideWithValue(library),
        });
        gateway->setup.locations = {location("g1", home, "developer")};
        auto page = makePage();
        waitIdle();
        QTest::mouseClick(page->summaryCard()->scanButton(), Qt::LeftButton);
        QTRY_COMPARE(int(runner->runs.size()), 1);
        runner->progress({home + "/app/build"}, 41);
        QCOMPARE(page->scanPanel()->countLabel()->text(), QStringLiteral("41 items checked"));
        // Ending the folder scan is what sets off the library scan; the test does not click again.
        runner->complete({});
        QTRY_COMPARE(library->scans, 1);
        QVERIFY(page->scanPanel()->isVisible());
        QCOMPARE(page->scanPanel()->titleLabel()->text(), QStringLiteral("Scanning files & applications"));
        // The count starts over for the new stage and does not carry on from 41.
        QCOMPARE(page->scanPanel()->countLabel()->text(), QStringLiteral("0 items checked"));
        QVERIFY(page->scanPanel()->stopButton()->isVisible());
        library->release();
        QTRY_VERIFY(!container->read(desktopLibraryControllerProvider)->busy);
        waitIdle();
        QVERIFY(page->scanPanel()->isHidden());

        QStringList seen;
        // Samples the panel at the moment each file is read, because the comparison may be over
        // before the test could look. The lambda refers to `page` and `seen`, so both must live
        // until the comparison ends.
        library->onHash = [&](const std::string&) {
            seen << page->scanPanel()->titleLabel()->text() + QStringLiteral(" | ")
                        + page->scanPanel()->countLabel()->text()
                        + (page->scanPanel()->stopButton()->isVisibleTo(page->scanPanel()) ? " | stop" : "");
        };
        container->notifier(desktopLibraryControllerProvider)->checkDuplicates();
        // Two files give two samples. The first is taken before either is done, hence "0 of 2",
        // and has no "stop" at its end.
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.value(0), QStringLiteral("Comparing file contents | 0 of 2 files"));
        waitIdle();
        QVERIFY(page->scanPanel()->isHidden());
    }

    // Checks the panel alone, without page or controller, by giving it models directly.
    void panelCountLineAndBarForTotals()
    {
        BuildCacheScanPanel panel;
        BuildCacheScanPanelModel model;
        model.title = QStringLiteral("Comparing");
        model.total = 0;
        model.unitLabel = QStringLiteral("files");
        panel.setModel(model);
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("0 of 0 files"));
        // With a total of 0 there is no fraction to show, and a maximum of 0 makes a Qt progress
        // bar run without an end.
        QCOMPARE(panel.progressBar()->maximum(), 0);
        model.total = 4;
        model.processed = 1;
        panel.setModel(model);
        // The bar counts in thousandths: 1 of 4 gives 250.
        QCOMPARE(panel.progressBar()->value(), 250);
        // The model was never marked stoppable.
        QVERIFY(panel.stopButton()->isHidden());
    }

    void panelStaysNarrowWithALongPath()
    {
        QWidget window;
        // The window owns the panel, so it is not deleted here.
        auto* panel = new BuildCacheScanPanel(&window);
        BuildCacheScanPanelModel model;
        model.title = QStringLiteral("Scanning build caches");
        model.stoppable = true;
        model.stopLabel = QStringLiteral("Stop scan");
        // The parent path has 10 + 30 × 18 = 550 characters and the file name 152, far more than
        // fit on a line at the widths used below.
        const QString parent = QStringLiteral("/home/ada/") + QStringLiteral("generated-sources/").repeated(30);
        ScanActivity activity;
        activity.paths = {parent + QStringLiteral("x").repeated(150) + QStringLiteral(".o"), parent};
        model.activity = activity;
        panel->setModel(model);
        // A plain label asks for the full width of its text and would force the window wider; the
        // panel must not pass that demand on. The measured width is printed on failure.
        QVERIFY2(panel->minimumSizeHint().width() < 360, QByteArray::number(panel->minimumSizeHint().width()));

        // The narrowest window: the panel keeps its stop button and cuts the paths.
        panel->setGeometry(0, 0, 420, panel->sizeHint().height());
        window.resize(420, panel->height());
        window.show();
        // Layout sizes and the shortened texts settle once the window is on screen, so nothing is
        // measured before this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bntest::drainEvents(5);
        QVERIFY(panel->stopButton()->isVisible());
        QVERIFY(panel->rect().contains(panel->stopButton()->geometry()));
        auto* name = panel->findChild<QLabel*>(QStringLiteral("scan-panel-path"));
        auto* folder = panel->findChild<QLabel*>(QStringLiteral("scan-panel-parent"));
        // U+2026 is the ellipsis. The file name is cut at its end, while for the folder the cut
        // may be anywhere in the text.
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QVERIFY(folder->text().contains(QChar(0x2026)));
        for (QLabel* label : {name, folder}) {
            // A label's own geometry is relative to its direct parent, so it is mapped to the
            // panel before comparing.
            const QRect shown(label->mapTo(panel, QPoint(0, 0)), label->size());
            QVERIFY(panel->rect().contains(shown));
            // Checks that the shortened text really fits, as a label would clip a longer one
            // without any sign.
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        }
    }

    void folderListWithChipsAndEmptyCategory()
    {
        auto page = pageWithFolders();
        QVERIFY(page->chipRow()->isVisible());
        // Chips appear for categories that have folders, after "All" and in the order of the
        // folders.
        QStringList chips;
        for (auto* chip : page->chipRow()->findChildren<QPushButton*>())
            chips << chip->text();
        QCOMPARE(chips, (QStringList{"All", "Flutter", "Xcode", "Gradle"}));
        QVERIFY(page->chipRow()->findChild<QPushButton*>(QStringLiteral("chip-All"))->isChecked());
        QCOMPARE(page->summaryCard()->headlineLabel()->text(), QStringLiteral("1.5 KiB in build caches"));
        QCOMPARE(page->summaryCard()->locationsLabel()->text(), QStringLiteral("1 saved location · 3 folders"));
        QCOMPARE(page->summaryCard()->lastScanLabel()->text(), QStringLiteral("Last scan · Mar 14"));

        auto list = cards(*page);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].key(), QString::fromStdString(home + "/app/build"));
        QCOMPARE(list[0].title(), QStringLiteral("app · Flutter build"));
        QCOMPARE(list[0].size(), QStringLiteral("900 B · 3 files"));
        QCOMPARE(list[0].path(), QStringLiteral("app/build"));

        QTest::mouseClick(page->chipRow()->findChild<QPushButton*>(QStringLiteral("chip-Xcode")), Qt::LeftButton);
        // The rows are read again, since row 0 now belongs to another folder than before the
        // filter.
        list = cards(*page);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].title(), QStringLiteral("ios · Xcode build"));
        QVERIFY(page->chipRow()->findChild<QPushButton*>(QStringLiteral("chip-Xcode"))->isChecked());
        QVERIFY(!page->chipRow()->findChild<QPushButton*>(QStringLiteral("chip-All"))->isChecked());

        // A category without folders.
        gateway->setup.folders.pop_back();
        auto* controller = container->notifier(buildCacheControllerProvider).get();
        // The lone Gradle folder is removed through the controller, without dialogs, because this
        // test is about the list and not about confirming.
        controller->setFilter(QStringLiteral("All"));
        controller->setSelected(home + "/droid/.gradle", true);
        controller->remove(DesktopRemovalChoice::Trash);
        waitIdle();
        // Choosing the category that has just become empty must show its own message and not the
        // one for a scan without results.
        controller->setFilter(QStringLiteral("Gradle"));
        EmptyPanel* empty = nullptr;
        // The list can hold more than one empty panel, so the one that is not hidden is picked.
        for (auto* panel : page->folderList()->findChildren<EmptyPanel*>()) {
            if (!panel->isHidden())
                empty = panel;
        }
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No folders in this category"));
        QCOMPARE(empty->messageLabel()->text(), QStringLiteral("Choose another category."));
    }

    void selectionBarAndTrashThroughTheRemovalChoice()
    {
        auto page = pageWithFolders();
        auto list = cards(*page);
        list[0].click();
        QVERIFY(page->selectionBar()->isVisible());
        // The bar sums the ticked folders: just the 900 B of row 0.
        QCOMPARE(page->selectionBar()->summaryLabel()->text(), QStringLiteral("1 selected · 900 B"));
        QCOMPARE(page->selectionBar()->reviewButton()->text(), QStringLiteral("Review selection"));

        page->selectionBar()->reviewButton()->click();
        // The review opens its dialog without blocking, so the test can go on and press the
        // buttons itself.
        auto* dialog = openDialog(*page);
        QVERIFY(dialog);
        // A single folder is named by its path below the granted location; several are given as a
        // count, as the permanent deletion test shows.
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Remove \u201Capp/build\u201D?"));
        QCOMPARE(dialog->textLabel()->text(),
                 QStringLiteral("900 B selected. Close active builds first. Projects will rebuild and may download "
                                "dependencies again.\n\nTrash supports Undo. Empty Trash to free space. Permanent "
                                "deletion skips Trash and cannot be undone."));
        QStringList buttons;
        for (auto* button : dialog->findChildren<QPushButton*>())
            buttons << button->text();
        // The texts come in the order of the dialog's children, so this also fixes the order in
        // which the buttons are kept.
        QCOMPARE(buttons, (QStringList{"Cancel", "Delete permanently", "Move to Trash"}));

        dialog->button(QStringLiteral("removal-trash"))->click();
        waitIdle();
        // The gateway gets the full path, although the card and the dialog show the short one.
        QCOMPARE(gateway->removed, (std::vector<std::string>{home + "/app/build"}));
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("1 folders moved to Trash."));
        QVERIFY(page->undoButton()->isVisible());
        // The removed folder was the whole selection, so the bar goes away with it.
        QVERIFY(page->selectionBar()->isHidden());
        QCOMPARE(cards(*page).size(), 2);

        page->undoButton()->click();
        waitIdle();
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("1 folders restored."));
        QVERIFY(page->undoButton()->isHidden());
        // Undo brings the row back into the list without a new scan.
        QCOMPARE(cards(*page).size(), 3);
    }

    void permanentDeletionNeedsTheSecondConfirmation()
    {
        auto page = pageWithFolders();
        // Rows 1 and 2 hold 500 B and 100 B, the 600 B named in the second dialog.
        cards(*page)[1].click();
        cards(*page)[2].click();

        // Delete permanently, then Cancel in the second dialog: nothing is removed.
        page->reviewSelection();
        openDialog(*page)->button(QStringLiteral("removal-permanent"))->click();
        // The first dialog has closed by now, and openDialog() passes over it to find the second.
        auto* second = openDialog(*page);
        QVERIFY(second);
        QCOMPARE(second->titleLabel()->text(), QStringLiteral("Permanently delete 2 folders?"));
        QCOMPARE(second->textLabel()->text(),
                 QStringLiteral(
                     "600 B will be deleted immediately. These items will not go to Trash. This cannot be undone."));
        second->button(QStringLiteral("removal-cancel"))->click();
        waitIdle();
        QVERIFY(gateway->removed.empty());
        // Cancelling keeps both ticks, so the next review starts from the same selection.
        QCOMPARE(state()->selected.size(), std::size_t(2));

        // Dismissing the first dialog answers nothing either.
        page->reviewSelection();
        openDialog(*page)->reject();
        waitIdle();
        QVERIFY(gateway->removed.empty());

        page->reviewSelection();
        // Both dialogs use the same button name. Each line looks up the open dialog again, so the
        // first click answers the choice and the second one confirms it.
        openDialog(*page)->button(QStringLiteral("removal-permanent"))->click();
        openDialog(*page)->button(QStringLiteral("removal-permanent"))->click();
        waitIdle();
        QCOMPARE(gateway->permanentlyRemoved.size(), std::size_t(2));
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("2 folders permanently deleted."));
        // A permanent deletion leaves nothing to restore, so Undo must not be offered.
        QVERIFY(page->undoButton()->isHidden());
    }

    void removalChoiceWithoutNote()
    {
        QWidget context;
        context.show();
        // Two levels: the outer value tells whether the callback ran, the inner one what was
        // chosen, with empty meaning that the dialog was dismissed.
        std::optional<std::optional<DesktopRemovalChoice>> answer;
        // Permanent deletion is not offered and the note is empty, so the text is reduced to the
        // size and the hint about Trash. 2048 bytes read as 2.0 KiB.
        chooseDesktopRemoval(&context, false, 2048, 1, QString(), QStringLiteral("file"), QString(),
                             [&](std::optional<DesktopRemovalChoice> choice) { answer = choice; });
        auto* dialog = context.findChild<DesktopRemovalDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->textLabel()->text(),
                 QStringLiteral("2.0 KiB selected. Trash supports Undo. Empty Trash to free space."));
        // Asking for a button that the dialog does not have gives null.
        QVERIFY(!dialog->button(QStringLiteral("removal-permanent")));
        dialog->button(QStringLiteral("removal-trash"))->click();
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<DesktopRemovalChoice>(DesktopRemovalChoice::Trash));
    }

    // Both removal dialogs name the one item, open with Cancel focused and
    // ringed, also after a mouse click opened them, and Enter there removes
    // nothing.
    void removalDialogsOpenOnCancelAndEnterRemovesNothing()
    {
        AppTheme::build().apply(*qApp);  // the focus ring
        QWidget context;
        context.show();
        // A widget has keyboard focus while its window is active, so the test waits for activation
        // before each focus check.
        QVERIFY(QTest::qWaitForWindowActive(&context));
        std::optional<std::optional<DesktopRemovalChoice>> answer;
        chooseDesktopRemoval(&context, true, 2048, 1, QString(), QStringLiteral("file"), QStringLiteral("a.iso"),
                             [&](std::optional<DesktopRemovalChoice> choice) { answer = choice; });
        auto* first = context.findChild<DesktopRemovalDialog*>();
        QVERIFY(first);
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("Remove \u201Ca.iso\u201D?"));
        QVERIFY(QTest::qWaitForWindowActive(first));
        QPushButton* cancel = first->button(QStringLiteral("removal-cancel"));
        QTRY_VERIFY(cancel->hasFocus());
        // Focus alone is not enough: the ring must be drawn as well, so that the user sees what
        // Enter will press.
        QCOMPARE(FocusRing::ringedWidget(), cancel);
        first->button(QStringLiteral("removal-permanent"))->click();

        DesktopRemovalDialog* second = nullptr;
        // The closed first dialog can still be a child and be found first, so this retries until
        // the search gives another, visible one.
        QTRY_VERIFY((second = context.findChild<DesktopRemovalDialog*>()) && second != first && second->isVisible());
        QCOMPARE(second->titleLabel()->text(), QStringLiteral("Permanently delete \u201Ca.iso\u201D?"));
        QVERIFY(QTest::qWaitForWindowActive(second));
        QTRY_VERIFY(second->button(QStringLiteral("removal-cancel"))->hasFocus());
        // The key goes to whatever has focus, as from a real keyboard; if that were the delete
        // button, the test would fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(answer.has_value());
        // The callback ran and carried no choice, which the caller must treat as "remove nothing".
        QCOMPARE(*answer, std::optional<DesktopRemovalChoice>());
    }

    void removalPanelAndStopCleanup()
    {
        auto page = pageWithFolders();
        for (const auto& card : cards(*page))
            card.click();
        // Each removal now waits for releaseOne(), which freezes the cleanup at its first folder.
        gateway->holdRemovals = true;
        page->reviewSelection();
        openDialog(*page)->button(QStringLiteral("removal-trash"))->click();
        // One removal is held although three folders are ticked, since they are handed over one at
        // a time; that is what makes stopping in between possible.
        QTRY_COMPARE(int(gateway->held.size()), 1);
        QVERIFY(page->scanPanel()->isVisible());
        QCOMPARE(page->scanPanel()->titleLabel()->text(), QStringLiteral("Moving folders to Trash"));
        QCOMPARE(page->scanPanel()->countLabel()->text(), QStringLiteral("0 of 3 folders"));
        QCOMPARE(page->scanPanel()->stopButton()->text(), QStringLiteral("Stop cleanup"));
        QVERIFY(!cards(*page)[1].enabled());  // busy
        // Stop comes while the first folder is under way. That one still finishes on release, the
        // other two are not begun and stay ticked: 500 + 100 = 600 B.
        page->scanPanel()->stopButton()->click();
        gateway->releaseOne();
        waitIdle();
        QCOMPARE(page->messageLabel()->text(),
                 QStringLiteral("1 folders moved to Trash. Cleanup stopped; remaining folders were kept."));
        QCOMPARE(page->selectionBar()->summaryLabel()->text(), QStringLiteral("2 selected · 600 B"));
    }

    void scanRequestPropertyScansOncePerRaisedValue()
    {
        gateway->setup.locations = {location("g1", home, "developer")};
        PageFactory factory = buildCachesPageFactory(*container);
        // Made without a parent, so the pointer owns the page.
        std::unique_ptr<QWidget> page(factory(NavigationActions{}, nullptr));
        QVERIFY(qobject_cast<BuildCachesScreen*>(page.get()));
        // The starting value is no request; a scan needs a value higher than the last one seen.
        page->setProperty(kScanRequestProperty, 0);
        page->setProperty(kReloadOnResumeProperty, true);
        QCOMPARE(page->property(kReloadOnResumeProperty).toBool(), true);
        waitIdle();
        QVERIFY(runner->runs.empty());

        page->setProperty(kScanRequestProperty, 1);
        QVERIFY(runner->runs.empty());  // after the next event loop turn
        // Setting the property queues the scan, so the run shows up a little later.
        QTRY_COMPARE(int(runner->runs.size()), 1);
        page->setProperty(kScanRequestProperty, 1);  // the shell sets it again on every change
        page->setProperty(kScanRequestProperty, 2);  // raised while scanning: waits
        // Gives a wrongly started second scan the chance to appear; without it the next check
        // would pass for lack of time.
        bntest::drainEvents();
        QCOMPARE(int(runner->runs.size()), 1);
        runner->complete({});
        // The waiting request starts on its own when the first scan ends.
        QTRY_COMPARE(int(runner->runs.size()), 2);
        runner->complete({});
        waitIdle();
        // Value 1 was set twice and value 2 once, which makes two scans and not three.
        QCOMPARE(int(runner->runs.size()), 2);
    }

    void reloadOnResumeWaitsWhileASheetOrDialogIsOpen()
    {
        auto page = pageWithFolders();
        page->setReloadOnResume(true);
        // The page has loaded at least once by now, so later counts are taken relative to this
        // number.
        const int loads = gateway->loads;
        auto resume = [&] {
            // Sends the signal Qt gives when the application comes to the front, without needing a
            // real window switch.
            Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
            waitIdle();
        };
        resume();
        QCOMPARE(gateway->loads, loads + 1);

        page->manageLocations();
        QTRY_VERIFY(page->savedFoldersSheet() && page->savedFoldersSheet()->isVisible());
        resume();
        // Reloading now would change the data beneath the open sheet.
        QCOMPARE(gateway->loads, loads + 1);
        page->savedFoldersSheet()->reject();
        // The sheet goes away some time after reject(), and the page holds back reloads for as
        // long as it is there.
        QTRY_VERIFY(!page->savedFoldersSheet());

        cards(*page)[0].click();
        page->reviewSelection();
        auto* dialog = openDialog(*page);
        QVERIFY(dialog);
        resume();
        QCOMPARE(gateway->loads, loads + 1);
        dialog->reject();
        resume();
        // A resume during the dialog is dropped, not saved up: this one adds a single load.
        QCOMPARE(gateway->loads, loads + 2);

        // The information sheet lies inside the window, over a scrim.
        page->findChild<QToolButton*>(QStringLiteral("info-button"))->click();
        // Searched from the window, since the sheet is not a child of the page's content. The
        // guarded pointer turns null when the closed sheet is deleted, which the wait below relies
        // on.
        QPointer<InformationSheet> sheet = page->window()->findChild<InformationSheet*>();
        QVERIFY(sheet);
        resume();
        QCOMPARE(gateway->loads, loads + 2);
        sheet->close();
        QTRY_VERIFY(!sheet);
        resume();
        QCOMPARE(gateway->loads, loads + 3);
    }

    void undoSurvivesPageRecreation()
    {
        {
            auto page = pageWithFolders();
            cards(*page)[0].click();
            page->reviewSelection();
            openDialog(*page)->button(QStringLiteral("removal-trash"))->click();
            waitIdle();
            QVERIFY(page->undoButton()->isVisible());
        }
        // The first page was destroyed at the end of the block above. What can be undone is kept
        // in the container, so a new page must offer it too.
        auto again = makePage();
        waitIdle();
        QVERIFY(again->undoButton()->isVisible());
        QCOMPARE(cards(*again).size(), 2);
    }

    void twoPagesShowTheSameState()
    {
        auto shell = pageWithFolders();
        BuildCachesScreen::Options pushed;
        // An empty callback is enough: having one is what gives the page its back button.
        pushed.onBack = [] {};
        auto settings = makePage(pushed);
        waitIdle();
        QVERIFY(settings->findChild<QToolButton*>(QStringLiteral("back-button")));
        QVERIFY(!shell->findChild<QToolButton*>(QStringLiteral("back-button")));
        // Ticked on one page and read on the other; the two share nothing but the container.
        cards(*settings)[1].click();
        QVERIFY(cards(*shell)[1].checked());
        QCOMPARE(shell->selectionBar()->summaryLabel()->text(), QStringLiteral("1 selected · 500 B"));
        settings.reset();  // leaving the pushed page keeps everything
        QCOMPARE(state()->selected.size(), std::size_t(1));
        QVERIFY(cards(*shell)[1].checked());
    }

    void wholeCardAndKeysTickAFolder()
    {
        auto page = pageWithFolders();
        // Clicks and keys go to the view directly, to cover ways of ticking that
        // FolderRow::click() does not use.
        CardListView* view = page->folderView();
        // Screen readers get this text for a card, so it must name the folder and its kind.
        QCOMPARE(view->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("ios · Xcode build"));
        // A click on the card's title.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(0).topLeft() + QPoint(60, 20));
        // The click landed well away from the tick, so the whole card must act as the target.
        QCOMPARE(state()->selected, (std::set<std::string>{home + "/app/build"}));
        QVERIFY(cards(*page)[0].checked());
        // Down to the next card, Space ticks it; Enter takes the tick off again.
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space);
        // The keys add row 1 and leave the tick from the mouse on row 0.
        QCOMPARE(state()->selected.size(), std::size_t(2));
        QVERIFY(cards(*page)[1].checked());
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(!cards(*page)[1].checked());
        // Row 1 is off again, so the 900 B of row 0 are left.
        QCOMPARE(page->selectionBar()->summaryLabel()->text(), QStringLiteral("1 selected · 900 B"));
    }

    void removalOutcomeAndUndoComeIntoViewFromFarDownTheList()
    {
        gateway->setup.locations = {location("g1", home, "developer")};
        // Sizes fall from 1000 to 941 B, so the list has the same order by size as by number, and
        // row 59 is app59 at the very bottom.
        for (int i = 0; i < 60; ++i)
            gateway->setup.folders.push_back(folder(home, "app" + std::to_string(i) + "/build", 1000 - i));
        gateway->setup.scannedAt = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
        auto page = makePage();
        // A small window makes sure that the 60 cards do not fit and the page has to scroll.
        page->resize(700, 600);
        waitIdle();
        auto* scroll = page->findChild<PageContent*>();
        QVERIFY(scroll);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // isVisible() stays true for a widget that is scrolled away, so its rectangle is also
        // compared with the viewport. It must fit entirely; being partly in view does not count.
        const auto shownInPage = [&](QWidget* widget) {
            const QRect rect(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return widget->isVisible() && scroll->viewport()->rect().contains(rect);
        };
        // Proves the starting point: without it the later checks would pass even if nothing
        // scrolled.
        QVERIFY(!shownInPage(page->messageLabel()));

        cards(*page)[59].click();
        gateway->holdRemovals = true;
        page->reviewSelection();
        openDialog(*page)->button(QStringLiteral("removal-trash"))->click();
        QTRY_COMPARE(int(gateway->held.size()), 1);
        // Starting the removal must bring the panel into view, with the user still at the bottom
        // of the list.
        QTRY_VERIFY(shownInPage(page->scanPanel()));

        // Back to the bottom, so that the outcome has to scroll the page by itself and does not
        // profit from the panel's scroll.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        gateway->releaseOne();
        waitIdle();
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("1 folders moved to Trash."));
        QTRY_VERIFY(shownInPage(page->messageLabel()));
        QVERIFY(shownInPage(page->undoButton()));
    }

    void savedFoldersSheetOpensWhenAsked()
    {
        // Two grants of different kinds: the home folder gets a fixed title, the other is named by
        // the last part of its path, so "/srv/code" becomes "code".
        gateway->setup.locations = {location("g1", home, "developer"), location("g2", "/srv/code", "projects", false)};
        BuildCachesScreen::Options options;
        // Asks the page to open the sheet by itself; no button is pressed.
        options.manageLocations = true;
        auto page = makePage(options);
        waitIdle();
        QTRY_VERIFY(page->savedFoldersSheet());
        auto sheet = page->savedFoldersSheet();
        QCOMPARE(SavedFoldersSheet::rowTitle(gateway->setup.locations[0]), QStringLiteral("Home folder"));
        QCOMPARE(SavedFoldersSheet::rowTitle(gateway->setup.locations[1]), QStringLiteral("code"));
        QVERIFY(sheet->button(QStringLiteral("choose-home-folder"))->isHidden());  // a home grant exists
        QVERIFY(sheet->button(QStringLiteral("add-project-folder"))->isDefault());
        QVERIFY(sheet->button(QStringLiteral("add-folder")));  // the desktop library offers its own folders

        // Removing asks first; Cancel keeps the grant and the sheet.
        auto forgetDialog = [&] {
            // Used once for each attempt, because a closed confirmation is not shown again. Gives
            // null when no visible one appears.
            sheet->findChild<QToolButton*>(QStringLiteral("remove-g2"))->click();
            auto* dialog = sheet->findChild<ForgetAccessDialog*>();
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        ForgetAccessDialog* dialog = forgetDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Remove access to code?"));
        QVERIFY(dialog->textLabel()->text().startsWith(QStringLiteral("/srv/code will no longer be scanned.")));
        dialog->button(QStringLiteral("forget-cancel"))->click();
        waitIdle();
        QVERIFY(page->savedFoldersSheet());
        // Cancelling must change neither the grants nor the sheet.
        QCOMPARE(int(state()->locations.size()), 2);

        forgetDialog()->button(QStringLiteral("forget-confirm"))->click();
        waitIdle();
        // Confirming takes away the one grant and, unlike Cancel, closes the sheet as well.
        QTRY_COMPARE(int(state()->locations.size()), 1);
        QVERIFY(!page->savedFoldersSheet());
    }

    // A folder granted through the library (a review's "Add folder") shows
    // in the open sheet at once.
    void savedFoldersSheetFollowsGrantsMadeElsewhere()
    {
        // The library gateway joins in because the grant in this test comes through it and not
        // through the page.
        auto library = std::make_shared<bntest::FakeLibraryGateway>();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            buildCacheGatewayProvider.overrideWithValue(gateway),
            permanentBuildCacheGatewayProvider.overrideWithValue(gateway),
            folderScanRunnerProvider.overrideWithValue(runner),
            pathPresenceProvider.overrideWithValue(std::make_shared<bntest::FakePathPresence>()),
            storageServiceProvider.overrideWithValue(std::make_shared<bntest::CountingStorageService>()),
            desktopLibraryGatewayProvider.overrideWithValue(library),
            permanentDesktopLibraryGatewayProvider.overrideWithValue(library),
        });
        // Both gateways start with the same grant, as two views of one set of saved locations.
        gateway->setup.locations = library->setup.locations = {location("g1", home, "developer")};
        BuildCachesScreen::Options options;
        options.manageLocations = true;
        auto page = makePage(options);
        waitIdle();
        QTRY_VERIFY(page->savedFoldersSheet());
        QCOMPARE(page->savedFoldersSheet()->findChildren<ListRow*>().size(), 1);

        // The library reads the new grant first.
        gateway->setup.locations.push_back(location("g2", "/srv/photos", "files"));
        // Both must list the new grant, as either controller may load it first.
        library->setup.locations = gateway->setup.locations;
        library->grantAnswer = true;
        // Goes to the library's controller directly, so the page learns of the grant through
        // shared state alone.
        container->notifier(desktopLibraryControllerProvider)->grant("files", true);
        // Rows are named after the id of their location, so this finds the new one without relying
        // on its position.
        QTRY_VERIFY(page->savedFoldersSheet()->findChild<ListRow*>(QStringLiteral("location-g2")));
        // The card behind the sheet follows too, and changes from "location" to "locations".
        QCOMPARE(page->summaryCard()->locationsLabel()->text(), QStringLiteral("2 saved locations"));
    }
};

// Creates the application object and runs the slots above. The class is declared in a source file,
// so its generated meta-object code has to be included at the end.
QTEST_MAIN(BuildCachesPageTest)
#include "tst_build_caches_page.moc"
