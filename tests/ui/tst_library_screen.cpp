// The desktop library review page: opening (load, scan, compare), the
// duplicate rows with kept copies, filters, the review with its refusals and
// removal choice, reveal, the access states and the information sheets.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/FilterBar.h"
#include "app/core/widgets/FilterControl.h"
#include "app/core/widgets/FittedText.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductSelectionBar.h"
#include "app/features/desktop_home/presentation/DesktopLibraryOverview.h"
#include "app/features/desktop_home/presentation/LibraryCategoryCard.h"
#include "app/features/desktop_shared/presentation/BuildCacheScanPanel.h"
#include "app/features/desktop_shared/presentation/DesktopRemovalDialog.h"
#include "app/features/file_library/presentation/DesktopLibraryScreen.h"
#include "app/features/file_library/presentation/LibraryReviewPage.h"
#include "app/features/file_library/presentation/LibraryRowDelegate.h"
#include "tests/app/desktop_library_fakes.h"

using namespace bn;
using bntest::docPath;
using bntest::libraryEntry;
using bntest::libraryScan;

// Drives real library pages with synthesized clicks and keys against a fake gateway, then checks
// both what the widgets show and what the gateway recorded. A test first sets the gateway's
// answers (granted locations, saved scan, walk result, digests, errors), then opens a page on the
// shared container, waits until the controller is idle and acts. Pages and the overview built on
// one container see the same library state, which the tests on several views rely on. init()
// builds a fresh gateway and container for each test, so counters and recorded calls start empty.
// Answers must be in place before the step that triggers the call that reads them.
class LibraryScreenTest : public QObject {
    Q_OBJECT

    std::shared_ptr<bntest::FakeLibraryGateway> gateway;
    // Declared after the gateway, so it is destroyed before it. Pages are built on a reference to
    // this container, and as locals of the tests they are gone before cleanup() resets it.
    std::unique_ptr<ProviderContainer> container;

    // Opens a page for one of the library_review ids at a size wide enough that nothing is
    // squeezed. The options are dereferenced unchecked, so the id has to be one that
    // libraryReviewOptions() knows. Tests of narrow windows build the page themselves.
    std::unique_ptr<DesktopLibraryScreen> makePage(const QString& review)
    {
        auto options = libraryReviewOptions(review);
        auto page = std::make_unique<DesktopLibraryScreen>(*container, *options);
        page->resize(1100, 900);
        page->show();
        return page;
    }
    // Reads the state anew on each call, so a test sees the latest published one; keep the
    // returned pointer only to compare with an earlier state.
    std::shared_ptr<const DesktopLibraryState> state() { return container->read(desktopLibraryControllerProvider); }
    // Waits until the controller has no work running. The first drain lets work that was only
    // queued, such as the load a new page asks for, set the busy flag; without it the check could
    // pass before anything began. The second drain lets the widgets take in the final state.
    void waitIdle()
    {
        bntest::drainEvents(5);
        QTRY_VERIFY(!state()->busy);
        bntest::drainEvents(5);
    }
    // Looks for visible dialogs only, since a dismissed one may still be a child of the page while
    // it waits to be deleted. Returns null when none is open, which the tests also use to prove
    // that no dialog appeared.
    DesktopRemovalDialog* openDialog(QWidget& page)
    {
        for (auto* dialog : page.findChildren<DesktopRemovalDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Clicks a row's tick the way a user would.
    void tick(DesktopLibraryScreen& page, int row)
    {
        // The tick is painted by the delegate and is no widget of its own, so its place comes from
        // the delegate's geometry for that row. The click goes to the viewport, whose coordinates
        // those rectangles use.
        CardListView* view = page.listView();
        const QRect box = page.rowDelegate()->checkRect(view->rowRect(row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Clicks one of a row's painted buttons, found through the delegate in the same way as the
    // tick. The row has to offer that action, or there is no rectangle to aim at.
    void press(DesktopLibraryScreen& page, int row, LibraryRowDelegate::Action action)
    {
        CardListView* view = page.listView();
        const QRect r = page.rowDelegate()->actionRect(view->rowRect(row), action);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Turns a path into its model row, or -1 when the path is not listed. rowPaths() runs parallel
    // to the model: a row without a file, such as a group heading, holds an empty path there, so
    // the indexes agree.
    int rowOf(DesktopLibraryScreen& page, const std::string& path)
    {
        const auto& paths = page.rowPaths();
        const auto at = std::find(paths.begin(), paths.end(), path);
        return at == paths.end() ? -1 : int(at - paths.begin());
    }
    // Runs the event loop until the future is ready, then a little longer, so that listeners and
    // widgets have handled the result before the test looks at them.
    template <class T>
    void awaitFuture(const Future<T>& future)
    {
        QTRY_VERIFY(future.isReady());
        bntest::drainEvents(3);
    }
    // Changes only what the gateway will answer. A page that is already open learns of the
    // location at its next request, which is how the first test moves from no access to access.
    void grantFiles() { gateway->setup.locations = {bntest::location("g1", "/home/ada", "developer")}; }

private Q_SLOTS:
    void init()
    {
        gateway = std::make_shared<bntest::FakeLibraryGateway>();
        // Both gateway providers resolve to the same fake, so moves to the Trash and permanent
        // deletions land in the same removed and terms lists.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            desktopLibraryGatewayProvider.overrideWithValue(gateway),
            permanentDesktopLibraryGatewayProvider.overrideWithValue(gateway),
            storageServiceProvider.overrideWithValue(std::make_shared<bntest::CountingStorageService>()),
        });
    }
    // Runs after each test, also a failed one, and drops the container while the gateway it uses
    // is still alive.
    void cleanup() { container.reset(); }

    // Goes through both access states on one page: with no location the page offers only the
    // folder choice, and after the grant the same button has become the refresh button.
    void withoutAccessItAsksForAFolder()
    {
        auto page = makePage(library_review::large);
        waitIdle();
        QCOMPARE(page->appBarTitle()->text(), QStringLiteral("Review files"));
        QCOMPARE(page->header()->titleLabel()->text(), QStringLiteral("Large files"));
        QVERIFY(page->header()->titleLabel()->isVisible());
        QCOMPARE(page->button("primary-button")->text(), QStringLiteral("Choose folder"));
        QVERIFY(page->button("add-folder-button")->isHidden());
        QVERIFY(page->emptyPanel()->isVisible());
        QCOMPARE(page->emptyPanel()->titleLabel()->text(), QStringLiteral("Allow access to start"));
        // Opening a page without a granted folder must not start a scan.
        QCOMPARE(gateway->scans, 0);

        // The answers to the grant and to the walk are set before the click, because the click
        // starts the request and the scan follows without another action.
        gateway->grantAnswer = true;
        gateway->walk = libraryScan({libraryEntry("movie.mkv", 300 << 20)});
        grantFiles();
        page->button("primary-button")->click();
        waitIdle();
        QCOMPARE(gateway->grants.at(0), (std::pair<std::string, bool>{"files", false}));
        // Nothing here asks for a scan: the page has to start it by itself once access is granted.
        // The count is awaited because the scan may begin only after the first idle moment.
        QTRY_COMPARE(gateway->scans, 1);
        waitIdle();
        QCOMPARE(page->button("primary-button")->text(), QStringLiteral("Refresh"));
        QCOMPARE(page->rowModel()->rowCount(), 1);
        // 300 << 20 is 314,572,800 bytes, shown as 300.0 MiB.
        QVERIFY(page->header()->subtitleLabel()->text().startsWith(QStringLiteral("1 file · 300.0 MiB")));
    }

    void duplicatesOpenScansComparesAndShowsGroups()
    {
        grantFiles();
        // Sizes 4, 4 and 9: only a and b can be equal, so only these two need their contents
        // hashed. The fake has no digest for c, and the expected number of hashed files is 2, not
        // 3.
        const auto a = libraryEntry("a.jpg", 4), b = libraryEntry("b.jpg", 4), c = libraryEntry("c.jpg", 9);
        gateway->walk = libraryScan({a, b, c});
        gateway->hashes = {{a->path, bntest::digestOf('1')}, {b->path, bntest::digestOf('1')}};
        auto page = makePage(library_review::duplicates);
        // Waits for the comparison itself first, as the controller may be idle for a moment
        // between the scan and the hashing.
        QTRY_COMPARE(gateway->hashed.size(), std::size_t(2));
        waitIdle();
        QCOMPARE(gateway->scans, 1);
        // One heading row plus the two copies; c matches nothing and is not listed.
        QCOMPARE(page->rowModel()->rowCount(), 3);
        QCOMPARE(page->rowModel()->row(0).title, QStringLiteral("Matching files · 2"));
        QVERIFY(page->button("extras-button")->isVisible());
        QCOMPARE(page->button("compare-button")->text(), QStringLiteral("Compare again"));
        QVERIFY(page->savedLabel()->text().startsWith(QStringLiteral("Saved scan · Mar 1")));

        // The kept copy cannot be ticked; the shield moves it.
        const int rowA = rowOf(*page, a->path), rowB = rowOf(*page, b->path);
        // Which copy is kept at first is the page's choice, so the test asks for it and names the
        // rows by role instead of assuming an order.
        const bool aKept = page->reviewState().keeperOf(state()->scan, a->path) == a->path;
        const int kept = aKept ? rowA : rowB, other = aKept ? rowB : rowA;
        QVERIFY(!page->rowModel()->row(kept).checkable);
        tick(*page, other);
        QVERIFY(page->rowModel()->row(other).checked);
        QVERIFY(page->selectionBar()->isVisible());
        // Making a ticked copy the kept one has to untick it, otherwise the copy meant to stay
        // would still be marked for removal. It was the only selected item, so the selection bar
        // goes too.
        press(*page, other, LibraryRowDelegate::Action::Keep);
        QVERIFY(!page->rowModel()->row(other).checked);
        QVERIFY(!page->rowModel()->row(other).checkable);
        QVERIFY(page->rowModel()->row(kept).checkable);
        QVERIFY(page->selectionBar()->isHidden());

        // Review: the extra copy goes to the Trash with its kept copy.
        page->button("extras-button")->click();
        // A group of two has one extra copy. The kept copy was moved above, so the extra is now
        // the file that was kept at first, and the dialog has to name that one.
        QCOMPARE(page->reviewState().selected().size(), std::size_t(1));
        page->review();
        auto* dialog = openDialog(*page);
        QVERIFY(dialog);
        QCOMPARE(
            dialog->titleLabel()->text(),
            QStringLiteral("Remove \u201C%1\u201D?").arg(aKept ? QStringLiteral("a.jpg") : QStringLiteral("b.jpg")));
        dialog->button(QStringLiteral("removal-trash"))->click();
        waitIdle();
        QCOMPARE(gateway->removed.size(), std::size_t(1));
        // The removal terms carry the kept copy along, so the gateway knows which file the removed
        // one duplicates.
        QVERIFY(gateway->terms.at(0).keeper);
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("1 moved to Trash."));
        QVERIFY(page->reviewState().selected().empty());
        QVERIFY(page->button("undo-button")->isVisible());
    }

    void rowsAnswerTheKeyboard()
    {
        grantFiles();
        const auto a = libraryEntry("a.jpg", 4), b = libraryEntry("b.jpg", 4);
        // The saved scan already holds the group and is marked as compared, so the rows are there
        // on opening without any hashing.
        gateway->setup.scan = libraryScan({a, b}, {{a->path, b->path}}, true);
        auto page = makePage(library_review::duplicates);
        waitIdle();
        // Key handling and focus depend on an active window, so the test waits for the window
        // system to activate it.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        const std::string kept = page->reviewState().keeperOf(state()->scan, a->path);
        const std::string other = kept == a->path ? b->path : a->path;
        const int row = rowOf(*page, other);
        page->listView()->setFocus();
        // The list starts without a current row and the first Down lands on row 0, so row n takes
        // n + 1 presses: three for row 2. The group heading counts as a stop.
        for (int i = 0; i <= row; ++i)
            QTest::keyClick(page->listView(), Qt::Key_Down);
        QCOMPARE(page->listView()->currentIndex().row(), row);
        QTest::keyClick(page->listView(), Qt::Key_Space);
        QVERIFY(page->reviewState().isSelected(other));
        // The same rule as with the mouse: the copy becomes the kept one and loses its selection
        // in one step.
        QTest::keyClick(page->listView(), Qt::Key_K);  // keep this copy
        QCOMPARE(page->reviewState().keeperOf(state()->scan, other), other);
        QVERIFY(!page->reviewState().isSelected(other));
        QTest::keyClick(page->listView(), Qt::Key_I);  // about this item
        QTRY_VERIFY(page->window()->findChild<InformationSheet*>());

        // Shift+F10 opens the row's menu of its buttons.
        QStringList offered;
        // Queued before the key press because the menu holds that call until it closes. The timer
        // fires inside the menu's own event loop, notes the entries and closes it; queued
        // afterwards, it would not run while the menu waits.
        QTimer::singleShot(0, [&offered] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    offered << action->text();
                menu->close();
            }
        });
        page->listView()->setFocus();
        QTest::keyClick(page->listView(), Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(offered, (QStringList{QStringLiteral("Keep this copy"),
                                       LibraryRowDelegate::tooltip(LibraryRowDelegate::Action::Reveal, false),
                                       QStringLiteral("About this item")}));
    }

    void aRemovalShowsItsProgressStopAndTheItemsItKept()
    {
        grantFiles();
        // Both sizes pass the page's starting minimum, so each file has a row to tick.
        const auto big = libraryEntry("big.bin", 300 << 20), locked = libraryEntry("locked.bin", 200 << 20);
        gateway->setup.scan = libraryScan({big, locked}, {}, false, /*skipped=*/2);
        // Only this path fails, so one removal succeeds and the other does not, and the message
        // has to report both.
        gateway->removalErrors[locked->path] = bn::Error::host("access", "The system denied access.");
        auto page = makePage(library_review::large);
        waitIdle();
        QVERIFY(page->incompleteLabel()->isVisible());
        tick(*page, 0);
        tick(*page, 1);
        page->review();
        openDialog(*page)->button(QStringLiteral("removal-trash"))->click();
        // Checked right after the click with no event loop in between: the removal must mark the
        // state busy at once, and the panel and the disabled button must follow in the same call.
        QVERIFY(state()->busy);
        QVERIFY(page->scanPanel()->isVisible());
        QCOMPARE(page->scanPanel()->stopButton()->text(), QStringLiteral("Stop cleanup"));
        QVERIFY(!page->button("primary-button")->isEnabled());
        waitIdle();
        QVERIFY(page->scanPanel()->isHidden());
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("1 moved to Trash. 1 could not be removed completely."));
        QVERIFY(page->failuresSection()->isVisible());
        auto* toggle = page->failuresSection()->findChild<QToolButton*>(QStringLiteral("items-kept-toggle"));
        QCOMPARE(toggle->text(), QStringLiteral("Items kept"));
        toggle->click();
        const QString kept = page->failuresSection()->findChildren<QLabel*>().value(0)->text();
        QVERIFY(kept.contains(QStringLiteral("locked.bin")));
        QVERIFY(kept.contains(QStringLiteral("The system denied access.")));
        // The removed file leaves the list, while the one that failed stays so that it can be
        // tried again.
        QCOMPARE(page->rowPaths(), std::vector<std::string>{locked->path});
    }

    void duplicatesWithoutGroupsOfferNoExtras()
    {
        grantFiles();
        // A single file, no groups, and the flag that says the comparison has been done. This
        // differs from a scan not yet compared, which the page would compare on opening.
        gateway->setup.scan = libraryScan({libraryEntry("a", 4)}, {}, true);
        auto page = makePage(library_review::duplicates);
        waitIdle();
        QVERIFY(page->button("extras-button")->isHidden());
        QCOMPARE(page->button("compare-button")->text(), QStringLiteral("Compare again"));
        QCOMPARE(page->emptyPanel()->titleLabel()->text(), QStringLiteral("No matching items"));
        QCOMPARE(gateway->hashed.size(), std::size_t(0));  // a compared scan is not compared again on opening
    }

    void aReviewOfMoreThanAThousandIsRefused()
    {
        grantFiles();
        std::vector<EntryPtr> entries;
        // 1,001 entries are one more than a cleanup accepts.
        for (int i = 0; i < 1001; ++i)
            entries.push_back(libraryEntry("f" + std::to_string(i), 200 << 20));
        gateway->setup.scan = libraryScan(entries);
        auto page = makePage(library_review::large);
        waitIdle();
        // Selects through the review state instead of clicking, so no row has to be scrolled into
        // view.
        for (const auto& e : entries)
            page->reviewState().setSelected(e->path, true);
        page->review();
        QCOMPARE(page->noticeLabel()->text(), QStringLiteral("Select up to 1,000 items per cleanup."));
        QVERIFY(page->noticeLabel()->isVisible());
        QVERIFY(!openDialog(*page));
    }

    // A file whose last opening is unknown cannot be shown to be older than 30 days, so the
    // starting filter hides it and only the chip for unknown history lists it. The removal has to
    // say so in its terms.
    void unknownHistorySendsUnknownAndNoDays()
    {
        grantFiles();
        const auto old = libraryEntry("old.txt", 7);  // opened unknown
        gateway->setup.scan = libraryScan({old});
        auto page = makePage(library_review::inactive);
        waitIdle();
        QVERIFY(page->chipRow()->findChild<QPushButton*>(QStringLiteral("days-30"))->isChecked());
        // This review has no chip with the value -1, unlike the applications review, which starts
        // on it.
        QVERIFY(!page->chipRow()->findChild<QPushButton*>(QStringLiteral("days--1")));
        QCOMPARE(page->rowModel()->rowCount(), 0);
        page->chipRow()->findChild<QPushButton*>(QStringLiteral("days-0"))->click();
        QCOMPARE(page->rowModel()->rowCount(), 1);
        QVERIFY(page->rowModel()->row(0).lines.value(0).endsWith(QStringLiteral("History unavailable")));
        tick(*page, 0);
        page->review();
        // Permanent deletion asks twice: the first click leads to another question instead of
        // deleting, so the visible dialog has to be looked up again before the second click.
        openDialog(*page)->button(QStringLiteral("removal-permanent"))->click();
        auto* second = openDialog(*page);
        QVERIFY(second);
        second->button(QStringLiteral("removal-permanent"))->click();
        waitIdle();
        QCOMPARE(gateway->removed, std::vector<std::string>{old->path});
        QVERIFY(gateway->terms.at(0).unknown);
        // With an unknown history there is no age to promise, so the terms set unknown and leave
        // days empty.
        QVERIFY(!gateway->terms.at(0).days);
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("1 permanently deleted."));
    }

    void downloadsAndApplicationsStartOnTheirOwnFilters()
    {
        grantFiles();
        // Listing goes by the area and app marks of an entry, not by its name or folder. The three
        // files differ in these marks, so each review should pick exactly one of them.
        const auto download = bntest::changed(libraryEntry("setup.iso", 10), [](auto& e) { e.area = "downloads"; });
        const auto app = bntest::changed(libraryEntry("Tool.app", 50), [](auto& e) { e.app = true; });
        gateway->setup.scan = libraryScan({download, libraryEntry("doc.txt", 20), app});
        auto downloads = makePage(library_review::downloads);
        waitIdle();
        QCOMPARE(downloads->header()->titleLabel()->text(), QStringLiteral("Downloads"));
        // The files here are a few bytes in size; a starting minimum as on the large files page
        // would hide them.
        QCOMPARE(downloads->sizeFilter()->currentText(), QStringLiteral("All sizes"));
        QCOMPARE(downloads->rowPaths(), std::vector<std::string>{download->path});

        // Replaces the granted location. The controller still holds the earlier one, so it has to
        // load again before the applications page opens.
        gateway->setup.locations = {bntest::location("g2", "/home/ada/Applications", "applications")};
        container->notifier(desktopLibraryControllerProvider)->load(true);
        waitIdle();
        auto apps = makePage(library_review::apps);
        waitIdle();
        QCOMPARE(apps->appBarTitle()->text(), QStringLiteral("Review applications"));
        QVERIFY(apps->chipRow()->findChild<QPushButton*>(QStringLiteral("days--1"))->isChecked());
        QCOMPARE(apps->rowPaths(), std::vector<std::string>{app->path});
        QCOMPARE(apps->button("add-folder-button")->text(), QStringLiteral("Choose Applications folder"));
    }

    void aLargeScanIsListedFromAnotherThreadAndFollowsItsFilter()
    {
        grantFiles();
        // Half the files of 600 MiB, half of 200 MiB: more than the page derives in place.
        const int count = int(DesktopLibraryScreen::kInlineEntries) + 1000;
        std::vector<EntryPtr> entries;
        // Odd numbers get 600 MiB and even ones 200 MiB. Both pass the starting minimum, and a
        // minimum of 500 MiB leaves exactly half, as the count is even.
        for (int i = 0; i < count; ++i)
            entries.push_back(libraryEntry("f" + std::to_string(i), std::int64_t(i % 2 ? 600 : 200) << 20));
        gateway->setup.scan = libraryScan(entries);
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // the next line replaces it. It is put back once the headline has been checked.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // counts with thousands separators
        auto page = makePage(library_review::large);
        waitIdle();
        // The controller being idle is not enough here: the rows arrive later from the other
        // thread, so the count is awaited.
        QTRY_COMPARE(page->rowModel()->rowCount(), count);
        // Compares the 21 characters up to the "f" of the file name and leaves out the number, so
        // the test does not depend on how files of equal size are ordered.
        QCOMPARE(page->rowPaths().front().substr(0, 21), std::string("/home/ada/Documents/f"));
        QVERIFY(page->header()->subtitleLabel()->text().startsWith(QStringLiteral("6,000 files")));
        QLocale::setDefault(previous);
        tick(*page, 0);
        QVERIFY(page->rowModel()->row(0).checked);
        QCOMPARE(page->reviewState().selected(), std::vector<std::string>{page->rowPaths().front()});

        // A new minimum clears the selection; the rows follow once derived.
        page->sizeFilter()->click();
        QVERIFY(page->sizeFilter()->openMenu());
        page->sizeFilter()->openMenu()->actions().at(1)->trigger();  // 500 MiB
        page->sizeFilter()->openMenu()->close();
        // 6,000 files become 3,000: the 200 MiB half falls below the new minimum.
        QTRY_COMPARE(page->rowModel()->rowCount(), count / 2);
        QVERIFY(page->reviewState().selected().empty());
        QVERIFY(!page->rowModel()->row(0).checked);
        QVERIFY(page->rowModel()->row(0).checkable);
    }

    void reviewWaitsForTheListsOfANewLargeScan()
    {
        // After each rescan the lists are derived on a pool thread: until they
        // arrive "Review selection" is disabled, and then it opens the dialog,
        // however often the dialog was dismissed before.
        gateway->setup.locations = {bntest::location("g2", "/home/ada/Applications", "applications")};
        std::vector<EntryPtr> apps;
        // Ten entries above the inline limit are enough to send the work to the pool thread.
        for (int i = 0; i < int(DesktopLibraryScreen::kInlineEntries) + 10; ++i)
            apps.push_back(bntest::changed(libraryEntry("Tool" + std::to_string(i) + ".AppImage", 200 << 20),
                                           [](auto& e) { e.app = true; }));
        gateway->setup.scan = libraryScan(apps);
        // The page opens on the saved scan, while a rescan returns the walk, so both need the same
        // files. With equal paths the selection can outlast each rescan.
        gateway->walk = libraryScan(apps);
        auto page = makePage(library_review::apps);
        waitIdle();
        QTRY_COMPARE(page->rowModel()->rowCount(), int(apps.size()));
        tick(*page, 0);
        auto* reviewButton = page->findChild<QPushButton*>(QStringLiteral("bnReviewButton"));
        QVERIFY(reviewButton->isEnabled());

        // What the button offers the moment a new scan is published: the
        // page renders it first, its lists are then still being derived.
        std::vector<bool> enabledOnNewScan;
        // Starts from the scan already on the page, so that only later ones are recorded.
        ScanPtr seen = state()->scan;
        const auto sub = container->listen(desktopLibraryControllerProvider, [&](const auto& now) {
            // Progress updates are left out by the busy check and repeated states by the pointer
            // comparison, so each rescan adds one entry.
            if (now->scan && now->scan != seen && !now->busy) {
                seen = now->scan;
                enabledOnNewScan.push_back(reviewButton->isEnabled());
            }
        });
        for (int round = 0; round < 3; ++round) {
            awaitFuture(container->notifier(desktopLibraryControllerProvider)->scan());
            // One more false for each round: {false} after the first, three of them after the
            // last. A true would mean that the button could act on lists of the previous scan.
            QCOMPARE(enabledOnNewScan, std::vector<bool>(std::size_t(round) + 1, false));
            QVERIFY(page->selectionBar()->isVisible());
            QTRY_VERIFY(reviewButton->isEnabled());
            reviewButton->click();
            auto* dialog = openDialog(*page);
            QVERIFY(dialog);
            dialog->button(QStringLiteral("removal-cancel"))->click();
            // Lets the dismissed dialog go away before the next round looks for a new one.
            bntest::drainEvents(3);
            QVERIFY(!openDialog(*page));
        }
    }

    void revealFailureAndInformationSheets()
    {
        grantFiles();
        const auto big = libraryEntry("big.bin", 200 << 20);
        gateway->setup.scan = libraryScan({big});
        auto page = makePage(library_review::large);
        waitIdle();
        press(*page, 0, LibraryRowDelegate::Action::Reveal);
        bntest::drainEvents(5);
        QVERIFY(page->noticeLabel()->isHidden());
        // Two kinds of failure follow: a plain false gives the page's own sentence, while an error
        // brings its own text, which has to be shown unchanged.
        gateway->revealAnswer = false;
        press(*page, 0, LibraryRowDelegate::Action::Reveal);
        QTRY_VERIFY(page->noticeLabel()->isVisible());
        QCOMPARE(page->noticeLabel()->text(), QStringLiteral("This item changed or is no longer accessible."));
        // No file manager could show it: the host's sentence, not "changed".
        const QString noFileManager =
            QStringLiteral("No file manager could show this item. Open its folder yourself: /h");
        gateway->revealAnswer = bn::Error::host(QStringLiteral("unavailable"), noFileManager);
        press(*page, 0, LibraryRowDelegate::Action::Reveal);
        // Waits for the text and not for visibility: the notice of the previous failure is still
        // showing, so a visibility check would pass at once.
        QTRY_COMPARE(page->noticeLabel()->text(), noFileManager);

        press(*page, 0, LibraryRowDelegate::Action::Info);
        auto* sheet = page->window()->findChild<InformationSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("big.bin"));
        QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("entry-details"))
                    ->text()
                    .contains(QString::fromStdString(big->path)));
        sheet->gotItButton()->click();
        // The closed sheet has to be gone from the window before the next one opens, or
        // findChild() could return the old one.
        QTRY_VERIFY(!page->window()->findChild<InformationSheet*>());

        page->findChild<QToolButton*>(QStringLiteral("about-button"))->click();
        auto* about = page->window()->findChild<InformationSheet*>();
        QVERIFY(about);
        QCOMPARE(about->titleLabel()->text(), QStringLiteral("Large files"));
    }

    // At the window's minimum width and above, every review's toolbar, row
    // buttons and selection bar lie inside the window.
    void reviewsFitANarrowWindow_data()
    {
        QTest::addColumn<QString>("review");
        QTest::addColumn<int>("width");
        // Five reviews at three widths give 15 rows, each named after its review and width. init()
        // and cleanup() run around each of them.
        for (const QString& review : {library_review::duplicates, library_review::large, library_review::inactive,
                                      library_review::apps, library_review::downloads})
            for (int width : {420, 520, 640})
                QTest::addRow("%s at %d", qPrintable(review), width) << review << width;
    }
    // Fills the page with everything that takes up width (long names, Undo, a selection) and then
    // checks each visible button and each painted row button against the window's left and right
    // edges.
    void reviewsFitANarrowWindow()
    {
        QFETCH(QString, review);
        QFETCH(int, width);
        grantFiles();
        gateway->setup.locations.push_back(bntest::location("g2", "/home/ada/Applications", "applications"));
        // Long names and paths; a duplicate group; items of every review.
        const std::string longName(60, 'n');
        // Each entry serves some of the reviews: a, b and c form the duplicate group, a is also a
        // download, app is an application, and the two old files were last opened in 2024. All are
        // 300 MiB, so the large files page has rows as well.
        const auto a =
            bntest::changed(libraryEntry(longName + "-a.iso", 300 << 20), [](auto& e) { e.area = "downloads"; });
        const auto b = libraryEntry(longName + "-b.iso", 300 << 20);
        const auto c = libraryEntry(longName + "-c.iso", 300 << 20);
        const auto app = bntest::changed(libraryEntry(longName + ".app", 300 << 20), [](auto& e) { e.app = true; });
        const auto old = bntest::changed(libraryEntry(longName + "-old.txt", 300 << 20),
                                         [](auto& e) { e.opened = QDateTime(QDate(2024, 5, 1), QTime(8, 0)); });
        const auto older = bntest::changed(old, [&](auto& e) { e.path = docPath(longName + "-older.txt"); });
        gateway->setup.scan = libraryScan({a, b, c, app, old, older}, {{a->path, b->path, c->path}}, true);
        // A move made from this review, so "Undo move" shows too.
        const auto options = libraryReviewOptions(review);
        QVERIFY(options);
        auto library = container->notifier(desktopLibraryControllerProvider);
        // The library is loaded and the move made before the page exists, so the page opens with
        // its Undo button already in place.
        awaitFuture(library->load());
        const bool dated = options->category == DesktopLibraryCategory::Inactive;
        // The inactive review moves a file it lists itself and states the 30 days; the others move
        // c, which leaves a and b as a group of two. The scope ties the outcome to this review,
        // without which its page would not offer the Undo.
        awaitFuture(library->trash({dated ? older->path : c->path},
                                   {.days = dated ? std::optional<int>(30) : std::nullopt,
                                    .duplicates = options->category == DesktopLibraryCategory::Duplicates,
                                    .scope = library_scope::of(options->category, options->downloadsOnly)}));
        auto page = std::make_unique<DesktopLibraryScreen>(*container, *options);
        page->resize(width, 560);
        page->show();
        waitIdle();
        QVERIFY(page->rowModel()->rowCount() > 0);
        QVERIFY(page->button("undo-button")->isVisible());
        // Row rectangles are used right away for clicks and checks, so the layout must not be left
        // for later.
        page->listView()->layoutNow();
        // Ticks the first row that allows it, as a heading or a kept copy may come before it.
        for (int row = 0; row < page->rowModel()->rowCount(); ++row)
            if (page->rowModel()->row(row).checkable) {
                tick(*page, row);
                break;
            }
        QVERIFY(page->selectionBar()->isVisible());
        bntest::drainEvents(3);

        const QRect window = page->rect();
        // Maps a rectangle from its widget to the page and compares left and right only, since
        // rows may well lie below the visible part of the list.
        auto inside = [&](QWidget* w, const QRect& r) {
            const QRect inPage(w->mapTo(page.get(), r.topLeft()), r.size());
            return inPage.left() >= window.left() && inPage.right() <= window.right();
        };
        int buttons = 0;
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (!b->isVisible())
                continue;
            ++buttons;
            // Chips may run on in their strip, which then scrolls to them.
            if (auto* strip = qobject_cast<FilterStrip*>(page->chipRow()); strip && strip->isAncestorOf(b)) {
                QVERIFY(inside(strip, strip->rect()));
                // Measured inside the strip's scrolled content, whose width is the viewport plus
                // the scroll range. With a viewport of 400 and a maximum of 150 a chip may end at
                // 549, as scrolling can bring that far into view.
                const int right = b->mapTo(strip->widget(), b->rect().topRight()).x();
                QVERIFY(right < strip->viewport()->width() + strip->horizontalScrollBar()->maximum());
                continue;
            }
            QVERIFY2(inside(b, b->rect()), qPrintable(b->text() + QStringLiteral(" is cut off")));
        }
        // Keeps the loop from passing merely because hardly any button was visible.
        QVERIFY(buttons >= 5);
        // The chosen chip is in view, also where the strip scrolls.
        if (auto* strip = qobject_cast<FilterStrip*>(page->chipRow())) {
            for (QPushButton* chip : strip->findChildren<QPushButton*>()) {
                if (!chip->isChecked())
                    continue;
                // Mapped to the viewport, not to the content, so the current scroll position
                // counts: the strip must have scrolled to the chosen chip by itself.
                const QRect inView(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size());
                QVERIFY2(strip->viewport()->rect().contains(inView), qPrintable(chip->text()));
            }
        }
        CardListView* view = page->listView();
        for (int row = 0; row < page->rowModel()->rowCount(); ++row) {
            if (page->rowPaths()[std::size_t(row)].empty())
                continue;
            for (auto action : {LibraryRowDelegate::Action::Keep, LibraryRowDelegate::Action::Reveal,
                                LibraryRowDelegate::Action::Info}) {
                const QRect r = page->rowDelegate()->actionRect(view->rowRect(row), action);
                // An empty rectangle means that the row does not offer this action.
                if (!r.isEmpty())
                    QVERIFY2(inside(view->viewport(), r), qPrintable(QStringLiteral("row %1 button").arg(row)));
            }
        }
    }

    // A path too long for its lines loses its first folders, never the last
    // ones that tell copies apart; a name too long on its own is shortened
    // in its middle.
    void pathsKeepTheirLastFoldersWhenShortened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("kept");  // the end that must show; "" when the path fits whole
        // The test allows the width of the 23 characters "/home/ada/Pictures/Copi". This path has
        // 37, so on one line it must lose its first folders, while the 19 of "/Copies/holiday.jpg"
        // still fit beside the ellipsis.
        const QString copies = QStringLiteral("/home/ada/Pictures/Copies/holiday.jpg");
        const QString deep = QStringLiteral("/home/ada/Pictures/Copies/Holidays 2024/Camera exports/holiday.jpg");
        QTest::newRow("fits") << QStringLiteral("/home/ada/a.jpg") << 1 << QString();
        QTest::newRow("one line") << copies << 1 << QStringLiteral("/Copies/holiday.jpg");
        QTest::newRow("two lines") << deep << 2 << QStringLiteral("/Camera exports/holiday.jpg");
        QTest::newRow("long name") << QStringLiteral("/home/ada/") + QString(80, u'n') + QStringLiteral(".jpg") << 1
                                   << QStringLiteral("nn.jpg");
    }
    void pathsKeepTheirLastFoldersWhenShortened()
    {
        QFETCH(QString, path);
        QFETCH(int, lines);
        QFETCH(QString, kept);
        const QFont font = QApplication::font();
        // The width is measured in the font in use instead of being given in pixels, so the cases
        // hold whatever font the platform picks.
        const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("/home/ada/Pictures/Copi"));
        const QString fitted = fitPath(path, font, width, lines);
        const QStringList shown = fitted.split(u'\n');
        QVERIFY(shown.size() <= lines);
        for (const QString& line : shown)
            QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= width, qPrintable(line));
        // Line breaks are taken out of a copy first, because the end that must show can itself be
        // broken: "/Camera exports/holiday.jpg" is longer than the text that sets the width.
        const QString joined = QString(fitted).remove(u'\n');
        if (kept.isEmpty())
            QCOMPARE(joined, path);
        else
            QVERIFY2(joined.endsWith(kept) && joined.contains(QChar(0x2026)), qPrintable(joined));
    }

    // In a narrow window a long name or path takes more lines and its row
    // grows with it; a row whose texts fit keeps the one height of all rows.
    void longNamesAndPathsGrowTheirRows()
    {
        grantFiles();
        const auto plain = libraryEntry("a.iso", 300 << 20);
        // The path is rebuilt from the entry's own name, so both the name and the folders are too
        // long for a narrow row.
        const auto deep = bntest::changed(libraryEntry(std::string(50, 'n') + ".iso", 300 << 20), [](auto& e) {
            e.path = "/home/ada/Pictures/Copies/Holidays 2024/Camera exports/" + e.name;
        });
        gateway->setup.scan = libraryScan({plain, deep});
        auto page = makePage(library_review::large);
        waitIdle();
        // Returns the heights of the plain and the long row at a given width. The resize has to be
        // delivered and the layout redone before the rectangles are read, or they would still
        // belong to the previous width.
        const auto heights = [&](int width) {
            page->resize(width, 560);
            bntest::drainEvents(3);
            page->listView()->layoutNow();
            return std::pair{page->listView()->rowRect(rowOf(*page, plain->path)).height(),
                             page->listView()->rowRect(rowOf(*page, deep->path)).height()};
        };
        const auto [plainWide, deepWide] = heights(1600);
        const auto [plainNarrow, deepNarrow] = heights(420);
        QCOMPARE(plainNarrow, plainWide);
        QCOMPARE(deepWide, plainWide);
        QVERIFY(deepNarrow > plainNarrow);
    }

    // A review shows only its own outcomes and Undo (and those of the whole
    // library); "Undo move" appearing moves no toolbar button.
    void outcomesStayOnTheReviewThatMadeThem()
    {
        grantFiles();
        const auto a = libraryEntry("a.jpg", 300 << 20), b = libraryEntry("b.jpg", 300 << 20);
        gateway->setup.scan = libraryScan({a, b}, {{a->path, b->path}}, true);
        // What the gateway hands back on Undo: the same entry with another stamp, as a restored
        // file need not look untouched. Both are prepared, since the page decides which copy is
        // the extra one.
        for (const auto& e : {a, b})
            gateway->restoredEntries[e->path] = *bntest::changed(e, [](auto& x) { x.stamp = "back"; });
        auto duplicates = makePage(library_review::duplicates);
        waitIdle();
        // Taken while no Undo button shows, to compare with the place after the move has made it
        // appear.
        const QRect compareAt = duplicates->button("compare-button")->geometry();
        const QRect extrasAt = duplicates->button("extras-button")->geometry();
        duplicates->button("extras-button")->click();
        duplicates->review();
        openDialog(*duplicates)->button(QStringLiteral("removal-trash"))->click();
        waitIdle();
        QCOMPARE(duplicates->messageLabel()->text(), QStringLiteral("1 moved to Trash."));
        QVERIFY(duplicates->button("undo-button")->isVisible());
        QCOMPARE(duplicates->button("compare-button")->geometry(), compareAt);
        QVERIFY(duplicates->button("extras-button")->isHidden());  // the group is gone
        Q_UNUSED(extrasAt);

        // A second page on the same container, and so on the same state, must still not show the
        // outcome made on the duplicates page.
        auto large = makePage(library_review::large);
        waitIdle();
        QVERIFY(large->messageLabel()->isHidden());
        QVERIFY(large->button("undo-button")->isHidden());

        // Undo restores the copy into its group again: no new comparison.
        duplicates->button("undo-button")->click();
        waitIdle();
        QCOMPARE(duplicates->messageLabel()->text(), QStringLiteral("1 restored."));
        QVERIFY(duplicates->button("undo-button")->isHidden());
        // The heading and both copies are back, although the restored entry carries a different
        // stamp.
        QCOMPARE(duplicates->rowModel()->rowCount(), 3);
        QCOMPARE(duplicates->button("compare-button")->text(), QStringLiteral("Compare again"));
        QVERIFY(large->messageLabel()->isHidden());
    }

    // The duplicates card and page agree on what the extra copies free, before
    // anything is selected; a review's outcome stays off the overview.
    void cardAndPageSayWhatCanBeFreed()
    {
        grantFiles();
        const auto a = libraryEntry("a", 300 << 20), b = libraryEntry("b", 300 << 20);
        const auto c = libraryEntry("c", 100 << 20), d = libraryEntry("d", 100 << 20), e = libraryEntry("e", 100 << 20);
        // Two groups: the first frees one copy of 300 MiB, the second two of 100 MiB, so 3 extra
        // copies and 500 MiB. All five files together are 2 x 300 + 3 x 100 = 900 MiB.
        gateway->setup.scan = libraryScan({a, b, c, d, e}, {{a->path, b->path}, {c->path, d->path, e->path}}, true);
        DesktopLibraryOverview overview(*container, {});
        auto page = makePage(library_review::duplicates);
        waitIdle();
        QCOMPARE(page->header()->subtitleLabel()->text(), QStringLiteral("5 files · 900.0 MiB"));
        QCOMPARE(page->freeableLabel()->text(), QStringLiteral("3 extra copies · 500.0 MiB can be freed"));
        QCOMPARE(overview.card(0)->countLabel()->text(), QStringLiteral("3"));
        QCOMPARE(overview.card(0)->detailLabel()->text(), QStringLiteral("500.0 MiB can be freed"));
        page->selectExtras();
        // The selection made by selectExtras() has to add up to the amount promised before
        // anything was ticked.
        QVERIFY(page->selectionBar()->summaryLabel()->text().endsWith(QStringLiteral("500.0 MiB")));

        page->review();
        openDialog(*page)->button(QStringLiteral("removal-trash"))->click();
        waitIdle();
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("3 moved to Trash."));
        // The overview is not shown in this test, so isVisible() would be false in any case;
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(overview.messageLabel()->isHidden());
        QVERIFY(page->freeableLabel()->isHidden());
        QVERIFY(overview.card(0)->detailLabel()->isHidden());
        // With one copy left in each group there are no extras, so the count falls to 0 and the
        // amount disappears from both the card and the page.
        QCOMPARE(overview.card(0)->countLabel()->text(), QStringLiteral("0"));
    }
};

// Supplies main() with the application object that widgets need and runs the private slots as
// tests. The class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(LibraryScreenTest)
#include "tst_library_screen.moc"
