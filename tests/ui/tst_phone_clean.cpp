// The phone clean screen over the simulated phone host: the category rows
// before and after a scan and a check, the scan button, the tools while a
// scan runs, the routes to screens of other features, and the pages it
// pushes: protected items, recent scans and the photo preview.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/app/AppPages.h"
#include "app/core/widgets/ElidedLabel.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/contacts/presentation/ContactsConsentDialog.h"
#include "app/features/contacts/presentation/ContactsScreen.h"
#include "app/features/mail/application/MailServices.h"
#include "app/features/mail/presentation/MailScreen.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/presentation/clean/CategoryCard.h"
#include "app/features/photo_scan/presentation/clean/CategoryGrid.h"
#include "app/features/photo_scan/presentation/clean/CategoryStatus.h"
#include "app/features/photo_scan/presentation/clean/CleanScreen.h"
#include "app/features/photo_scan/presentation/clean/ConnectedTool.h"
#include "app/features/photo_scan/presentation/clean/LibraryTools.h"
#include "app/features/photo_scan/presentation/clean/ReviewShortcuts.h"
#include "app/features/photo_scan/presentation/clean/ShortcutTile.h"
#include "app/features/photo_scan/presentation/library/LocalSaveNotice.h"
#include "app/features/photo_scan/presentation/library/PhotoImage.h"
#include "app/features/photo_scan/presentation/library/PhotoPreview.h"
#include "app/features/photo_scan/presentation/library/ProtectedScreen.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryScreen.h"
#include "app/services/LocalDataProviders.h"
#include "phone_screen_fixture.h"

using namespace bn;
using bntest::PhoneScreens;

namespace {

// A root page in a page stack, shown at phone size.
struct Window {
    // The stack gets its phone size before show(), so the first layout already happens at 412 by
    // 892. The container is attached to the stack and not to the root page, and the tests leave
    // the release of the root, which they make with new, to the stack.
    Window(ProviderContainer& container, QWidget* root)
    {
        stack = new PageStack(root);
        container.attachTo(stack);
        stack->resize(412, 892);
        stack->show();
    }
    // Each test declares its PhoneScreens before its Window, and C++ destroys locals in reverse
    // order. The widgets therefore go while the container they read from still exists; swapping
    // the two declarations would turn that round.
    ~Window() { delete stack; }
    template <class T>
    T* top() const
    {
        // The cast gives null when the page on top is of another type, so QVERIFY(w.top<X>())
        // checks which screen a click has pushed and not merely that some page was pushed.
        return qobject_cast<T*>(stack->top());
    }
    PageStack* stack;
};

// Reads what the row labels hold at this moment, in the order of rows(). Comparing the whole list
// therefore catches a wrong text as well as rows in the wrong order or number.
QStringList statusLines(CategoryGrid* grid)
{
    QStringList lines;
    for (CategoryCard* row : grid->rows())
        lines << row->subtitleLabel()->text();
    return lines;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Every slot builds its own
// PhoneScreens, so protected items, scans and history from one test do not reach the next, and a
// test can be run alone.
class PhoneCleanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void categoriesScanAndRoutes()
    {
        PhoneScreens app;
        std::vector<CleanupCategory> opened;
        int people = 0, swipe = 0, more = 0;
        // The routes are replaced by counters, so a click on a row is seen without a page of
        // another feature being pushed. The lambdas hold references to the locals above, which
        // therefore have to be declared before the window so that they outlive the screen.
        ReviewRoutes routes;
        routes.openCategory = [&](QWidget*, CleanupCategory c) { opened.push_back(c); };
        routes.openPeople = [&](QWidget*) { ++people; };
        routes.openSwipeReview = [&](QWidget*) { ++swipe; };
        routes.openSystemCleanup = [&](QWidget*) { ++more; };
        auto* screen = new CleanScreen(*app.container, routes);
        Window w(*app.container, screen);
        CategoryGrid* grid = screen->grid();

        QCOMPARE(grid->rows().size(), std::size_t(6));
        // Before a scan there is no result to count from, so all six rows carry the same
        // invitation instead of a figure such as "0 items".
        QCOMPARE(statusLines(grid), QStringList(6, QStringLiteral("Scan to review")));
        QCOMPARE(screen->scanButton()->text(), QStringLiteral("Scan for clutter"));
        // The tool's stated subtitle and the text its label really holds are compared separately.
        // If the label showed something else at this width, such as a shortened line, only the
        // second check would fail.
        QCOMPARE(grid->contactsTool()->subtitle(), QStringLiteral("Duplicates & missing details"));
        QCOMPARE(grid->contactsTool()->subtitleLabel()->text(), QStringLiteral("Duplicates & missing details"));
        QVERIFY(!grid->mailTool());  // no Gmail configuration here

        QVERIFY(app.scan());
        QCOMPARE(screen->scanButton()->text(), QStringLiteral("Refresh scan"));
        // A scan alone does not settle the two categories that need pictures compared: their rows
        // ask for a check. Only after app.check() has run for duplicates does that row show a
        // count.
        QCOMPARE(grid->row(CleanupCategory::Duplicates)->subtitleLabel()->text(), QStringLiteral("Check exact copies"));
        QCOMPARE(grid->row(CleanupCategory::Similar)->subtitleLabel()->text(), QStringLiteral("Find visual matches"));
        QVERIFY(app.check(CleanupCategory::Duplicates));
        // Only the start of the line is compared, up to the separator. What follows it depends on
        // the fixture's files and is left open.
        const QString duplicates = grid->row(CleanupCategory::Duplicates)->subtitleLabel()->text();
        // Of a pair of copies, one can go.
        QVERIFY2(duplicates.startsWith(QStringLiteral("1 item \u00b7 ")), qPrintable(duplicates));

        // A protected copy is the one kept; with both protected, none can go.
        const MediaItems items =
            app.container->read(scanControllerProvider)
                ->result->categoryItems(CleanupCategory::Duplicates, QDateTime::currentSecsSinceEpoch());
        // The list holds the two copies, and the last one is protected. The count is the copies
        // less those kept: 2 - 1 = 1, as before. The check follows without waiting for events, so
        // at this library size the row has to be up to date as soon as protect() returns.
        app.container->notifier(localDataProvider)->protect({items.back().uri});
        QVERIFY(grid->row(CleanupCategory::Duplicates)
                    ->subtitleLabel()
                    ->text()
                    .startsWith(QStringLiteral("1 item \u00b7")));
        // This call names only the first copy, yet the count falls to 2 - 2 = 0. Calls to
        // protect() therefore add to the protected items and do not replace them, which is also
        // why the "Protected" row further down reads "2 items".
        app.container->notifier(localDataProvider)->protect({items.front().uri});
        QVERIFY(grid->row(CleanupCategory::Duplicates)
                    ->subtitleLabel()
                    ->text()
                    .startsWith(QStringLiteral("0 items \u00b7")));

        QTest::mouseClick(grid->row(CleanupCategory::Screenshots), Qt::LeftButton);
        // The whole list is compared and not just its last entry, so a click that opened the
        // category twice, or opened a second one as well, would fail.
        QCOMPARE(opened, std::vector<CleanupCategory>{CleanupCategory::Screenshots});
        QTest::mouseClick(screen->moreCleanupRow(), Qt::LeftButton);
        QCOMPARE(more, 1);
        QTest::mouseClick(screen->tools()->peopleRow(), Qt::LeftButton);
        QCOMPARE(people, 1);
        QTest::mouseClick(screen->tools()->swipeRow(), Qt::LeftButton);  // a result exists: straight in
        QCOMPARE(swipe, 1);
        QCOMPARE(screen->tools()->protectedRow()->subtitleLabel()->text(), QStringLiteral("2 items"));

        // While a scan runs the scan button, the people search and the swipe
        // review wait; "Protected" and "Recent scans" stay open.
        app.slowPages();
        // The slowing comes before the start so that the scan can be caught while it is busy. The
        // future is kept because isBusy() tells that the scan has begun, and the future tells when
        // this very scan has ended.
        const Future<void> running = app.container->notifier(scanControllerProvider)->start();
        QTRY_VERIFY(app.container->read(scanControllerProvider)->isBusy());
        QVERIFY(!screen->scanButton()->isEnabled());
        QVERIFY(!screen->tools()->peopleRow()->isEnabled());
        QVERIFY(!screen->tools()->swipeRow()->isEnabled());
        QVERIFY(screen->tools()->protectedRow()->isEnabled());
        QVERIFY(screen->tools()->historyRow()->isEnabled());
        QTRY_VERIFY(running.isReady());

        QTest::mouseClick(screen->tools()->historyRow(), Qt::LeftButton);
        QVERIFY(w.top<ScanHistoryScreen>());
        // The two pages are left in different ways: this one by its back button, the protected
        // items by the Escape key sent to the stack. Both wait for the depth to return to 1, as
        // the page need not be gone when the click or key press returns.
        w.top<ScanHistoryScreen>()->bar()->backButton()->click();
        QTRY_COMPARE(w.stack->depth(), 1);
        QTest::mouseClick(screen->tools()->protectedRow(), Qt::LeftButton);
        QVERIFY(w.top<ProtectedScreen>());
        QTest::keyClick(w.stack, Qt::Key_Escape);
        QTRY_COMPARE(w.stack->depth(), 1);
    }

    // Without a result the swipe tile explains the scan first and opens the
    // review once the scan has a result.
    // A library past the size at which the rows' status lines are made on a
    // pool thread: the rows end up with the lines made in place, and follow
    // a change of the protected items.
    void longLibraryStatusLines()
    {
        PhoneScreens app;
        const QString d = app.dir.path();
        QVERIFY(QDir().mkpath(d + QStringLiteral("/many")));
        // One fixture photo is read once and written out under many names. The files are equal
        // byte for byte, so they all fall into one group of duplicates together with the original.
        QFile source(d + QStringLiteral("/b.png"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // Writing as many copies as the threshold, on top of the fixture's own photos, takes the
        // library past it. Each QFile is closed at the end of its turn, so every copy is
        // completely on disk before the host indexes the folder.
        for (std::size_t i = 0; i < CategoryCard::kStatusOffThreadFrom; ++i) {
            QFile copy(d + QStringLiteral("/many/b%1.png").arg(i));
            QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size());
        }
        app.host->reindex();
        auto* screen = new CleanScreen(*app.container, ReviewRoutes{});
        Window w(*app.container, screen);
        CategoryGrid* grid = screen->grid();
        // Works out the lines on the test's own thread from the state held at the time of the
        // call. QTRY_COMPARE evaluates its arguments again at each attempt, so the rows are
        // measured against the current scan and protected items, not against an old copy. The time
        // comes from the container's clock provider.
        const auto expected = [&] {
            const auto scan = app.container->read(scanControllerProvider);
            const auto local = app.container->read(localDataProvider);
            const qint64 now = app.container->read(scanClockProvider)().toSecsSinceEpoch();
            QStringList lines;
            for (CategoryCard* row : grid->rows())
                lines << categoryStatusLine(scan->result.get(), row->category(), local->protectedIds, now);
            return lines;
        };
        QVERIFY(app.scan());
        QVERIFY(app.check(CleanupCategory::Duplicates));
        // Guards the test itself: with a library at or below the threshold the rows would be
        // filled in place, and the checks below would pass without ever touching the pool thread.
        QVERIFY(app.container->read(scanControllerProvider)->result->items().size()
                > CategoryCard::kStatusOffThreadFrom);
        QTRY_COMPARE(statusLines(grid), expected());
        const QString before = grid->row(CleanupCategory::Duplicates)->subtitleLabel()->text();
        QVERIFY2(before.contains(QStringLiteral("items")), qPrintable(before));

        // Two protected copies: one is kept, the other no longer counts.
        app.container->notifier(localDataProvider)
            ->protect({QStringLiteral("sim:many/b0.png"), QStringLiteral("sim:many/b1.png")});
        // Waiting for the text to differ first makes sure that the change has reached the row; the
        // full comparison then checks what it changed to. Both wait, because the line comes back
        // from another thread.
        QTRY_VERIFY(grid->row(CleanupCategory::Duplicates)->subtitleLabel()->text() != before);
        QTRY_COMPARE(statusLines(grid), expected());
    }

    void swipeTileScansFirst()
    {
        PhoneScreens app;
        int swipe = 0;
        ReviewRoutes routes;
        routes.openSwipeReview = [&](QWidget*) { ++swipe; };
        auto* shortcuts = new ReviewShortcuts(*app.container, routes);
        Window w(*app.container, shortcuts);
        // With nothing protected the tile hides its second line instead of showing "0 items".
        QVERIFY(shortcuts->protectedTile()->lineLabel()->isHidden());
        QTest::mouseClick(shortcuts->swipeTile(), Qt::LeftButton);  // access is held: the scan runs at once
        QTRY_COMPARE(swipe, 1);
        QVERIFY(app.container->read(scanControllerProvider)->result);
        // Neither address belongs to a photo in the library, and the tile still says two. Its
        // figure counts the saved addresses, not the items found by the scan.
        app.container->notifier(localDataProvider)->protect({QStringLiteral("sim:x"), QStringLiteral("sim:y")});
        QCOMPARE(shortcuts->protectedTile()->lineLabel()->text(), QStringLiteral("2 items"));

        // The tiles are stacked at 280 wide and stand in a row at 360, so the switch lies
        // somewhere between the two. A visible widget gets its resize event within resize(), which
        // is why the arrangement can be checked at once.
        shortcuts->resize(280, 200);
        QVERIFY(!shortcuts->isInRow());
        shortcuts->resize(360, 200);
        QVERIFY(shortcuts->isInRow());
    }

    // With a Gmail configuration the grid ends in the Gmail tile, which
    // pushes the mail screen.
    void gmailTile()
    {
        PhoneScreens app(phonesim::AccessMode::Full, {gmailConfigurationProvider.overrideWithValue(GmailConfiguration{
                                                         QStringLiteral("client"), QStringLiteral("server")})});
        // The shell's own routes are used here in place of counters, so the click has to end in a
        // real page on the stack. The configuration is overridden when the container is made,
        // before the grid decides whether to build a mail tile.
        auto* grid = new CategoryGrid(*app.container, phoneReviewRoutes(*app.container));
        Window w(*app.container, grid);
        QVERIFY(grid->mailTool());
        QCOMPARE(grid->mailTool()->subtitle(), QStringLiteral("Large mail & attachments"));
        QTest::mouseClick(grid->mailTool(), Qt::LeftButton);
        QVERIFY(w.top<MailScreen>());
    }

    // The contacts tile pushes the contacts screen through the shell's route;
    // its back button returns to the grid.
    void contactsTile()
    {
        PhoneScreens app;
        auto* grid = new CategoryGrid(*app.container, phoneReviewRoutes(*app.container));
        Window w(*app.container, grid);
        QTest::mouseClick(grid->contactsTool(), Qt::LeftButton);
        auto* contacts = w.top<ContactsScreen>();
        QVERIFY(contacts);
        // The button is found by its object name. If that name changed, findChild() would return
        // null and the click would crash the test instead of failing it.
        contacts->findChild<QToolButton*>(QStringLiteral("back-button"))->click();
        QTRY_COMPARE(w.stack->depth(), 1);
        QCOMPARE(w.stack->top(), static_cast<QWidget*>(grid));
    }

    void protectedItems()
    {
        PhoneScreens app;
        auto* screen = new ProtectedScreen(*app.container);
        Window w(*app.container, screen);
        QCOMPARE(screen->emptyPanel()->titleLabel()->text(), QStringLiteral("Keep your favorites safe"));
        QCOMPARE(screen->emptyPanel()->messageLabel()->text(),
                 QStringLiteral("Protect items from their photo preview."));
        // isVisibleTo() asks whether the button would show once the screen does, so the answer
        // depends on the screen's own choice and not on the state of the window.
        QVERIFY(!screen->scanButton()->isVisibleTo(screen));

        auto local = app.container->notifier(localDataProvider);
        // One address matches a fixture photo and two match nothing. After the scan the three are
        // split accordingly: one row, and two counted in the line about missing items.
        local->protect({QStringLiteral("sim:a.png"), QStringLiteral("sim:gone1"), QStringLiteral("sim:gone2")});
        // No scan yet: nothing to list.
        QCOMPARE(screen->emptyPanel()->titleLabel()->text(), QStringLiteral("3 protected items"));
        QCOMPARE(screen->emptyPanel()->messageLabel()->text(), QStringLiteral("Scan to view accessible items."));
        QVERIFY(screen->scanButton()->isVisibleTo(screen));

        QVERIFY(app.scan());
        QCOMPARE(screen->rows().size(), std::size_t(1));
        QVERIFY(!screen->emptyPanel()->isVisibleTo(screen));
        QCOMPARE(screen->missingLabel()->text(), QString::fromUtf8("2 items aren\u2019t in this scan."));
        // The pointer is kept across the opening and closing of the preview and clicked
        // afterwards. That works only while the row is not rebuilt in between, so pushing a page
        // must leave the rows alone.
        QToolButton* unprotect = screen->unprotectButton(0);
        QCOMPARE(unprotect->toolTip(), QStringLiteral("Unprotect a.png"));

        // The row opens the photo preview.
        QTest::mouseClick(screen->rows()[0], Qt::LeftButton);
        QVERIFY(w.top<PhotoPreview>());
        w.top<PhotoPreview>()->bar()->backButton()->click();
        QTRY_COMPARE(w.stack->depth(), 1);

        unprotect->click();
        QTRY_VERIFY(screen->rows().empty());
        // The empty panel returns although two items are still protected, because neither is in
        // the scan. Its title counts the saved addresses: 3 - 1 = 2.
        QCOMPARE(screen->emptyPanel()->titleLabel()->text(), QStringLiteral("2 protected items"));

        screen->infoButton()->click();
        // The sheet is searched for from the window, as it lies over the pages and is not one of
        // them.
        auto* sheet = w.stack->window()->findChild<InformationSheet*>();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Protected items"));
        QCOMPARE(screen->infoButton()->toolTip(), QStringLiteral("About protection"));
        sheet->gotItButton()->click();
    }

    void saveNoticeAndHistory()
    {
        PhoneScreens app;
        auto* screen = new ScanHistoryScreen(*app.container);
        Window w(*app.container, screen);
        QVERIFY(screen->emptyPanel()->isVisibleTo(screen));
        QCOMPARE(screen->emptyPanel()->titleLabel()->text(), QStringLiteral("No scans yet"));
        QVERIFY(!screen->clearButton()->isVisibleTo(screen));
        QVERIFY(app.scan());
        QCOMPARE(screen->rows().size(), std::size_t(1));
        QVERIFY(screen->rows()[0]->subtitleLabel()->text().startsWith(QStringLiteral("4 files checked")));
        QVERIFY(screen->clearButton()->isVisibleTo(screen));
        screen->clearButton()->click();
        QTRY_VERIFY(screen->rows().empty());
        QVERIFY(!screen->clearButton()->isVisibleTo(screen));

        LocalSaveNotice notice(*app.container);
        QVERIFY(notice.isHidden());
    }

    void photoPreview()
    {
        PhoneScreens app;
        QVERIFY(app.scan());
        const MediaItems items = app.container->read(scanControllerProvider)->result->items();
        // The item is held by value, so its name and address stay usable for the checks below
        // after later scans have replaced the result.
        const MediaItem item = items.front();
        auto* preview = new PhotoPreview(*app.container, item);
        Window w(*app.container, preview);
        // The title label may show a shortened name, so the full text behind it is compared.
        QCOMPARE(preview->bar()->titleLabel()->fullText(), item.name);
        QVERIFY(preview->showsItem());
        QTRY_COMPARE(preview->image()->shown(), PhotoImage::Shown::Image);
        QVERIFY(preview->detailsLabel()->text().contains(QStringLiteral(" \u00d7 ")));

        // Zoom stays within 1 and 4 times.
        preview->image()->setZoom(10);
        // A request for 10 is cut to the upper limit. The 0 key then returns the zoom to exactly
        // 1, and Plus is only required to raise it, so the size of one step can change without
        // breaking the test.
        QCOMPARE(preview->image()->zoom(), 4.0);
        QTest::keyClick(preview->image(), Qt::Key_0);
        QCOMPARE(preview->image()->zoom(), 1.0);
        QTest::keyClick(preview->image(), Qt::Key_Plus);
        QVERIFY(preview->image()->zoom() > 1.0);

        QCOMPARE(preview->protectButton()->text(), QStringLiteral("Protect item"));
        preview->protectButton()->click();
        QTRY_COMPARE(preview->protectButton()->text(), QStringLiteral("Remove protection"));
        QVERIFY(app.container->read(localDataProvider)->protectedIds.contains(item.uri));
        preview->protectButton()->click();
        QTRY_COMPARE(preview->protectButton()->text(), QStringLiteral("Protect item"));

        // While the scan is busy the button waits.
        app.slowPages();
        const Future<void> running = app.container->notifier(scanControllerProvider)->start();
        QTRY_VERIFY(app.container->read(scanControllerProvider)->isBusy());
        QVERIFY(!preview->protectButton()->isEnabled());
        QTRY_VERIFY(running.isReady());
        QVERIFY(preview->protectButton()->isEnabled());

        // A new scan without the item: the page says so and stays.
        QVERIFY(QFile::remove(app.dir.path() + u'/' + item.name));
        // The host has to index the folder again after the file is removed, and before the scan,
        // so that the new result is made without the item.
        app.host->reindex();
        QVERIFY(app.scan());
        QVERIFY(!preview->showsItem());
        QCOMPARE(preview->goneLabel()->text(), QStringLiteral("Scan again to view this item."));
        QCOMPARE(w.stack->top(), static_cast<QWidget*>(preview));
    }

    void documentShowsIcon()
    {
        PhoneScreens app;
        MediaItem document;
        document.uri = QStringLiteral("doc:1");
        document.name = QStringLiteral("notes.pdf");
        document.isDocument = true;
        PhotoImage image(*app.container, document, true);
        // The item is made by hand and no scan is run. The kind of image is already decided when
        // the constructor returns, and the call count shows that the host was never asked for a
        // picture of the document.
        QCOMPARE(image.shown(), PhotoImage::Shown::Document);
        QCOMPARE(app.host->callCount(QStringLiteral("preview")), 0);
    }
};

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header; without it the test's meta-object code would be missing at link time.
QTEST_MAIN(PhoneCleanTest)
#include "tst_phone_clean.moc"
