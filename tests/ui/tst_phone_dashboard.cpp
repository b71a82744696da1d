// The phone dashboard over the simulated phone host: the storage area in its
// three forms, the cleanup totals with a failed save, the scan button, the
// partial-access button and the storage details sheet.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/app/AppPages.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/dashboard/presentation/CleanupImpactCard.h"
#include "app/features/dashboard/presentation/DashboardScreen.h"
#include "app/features/dashboard/presentation/Metric.h"
#include "app/features/dashboard/presentation/StorageCard.h"
#include "app/features/dashboard/presentation/StorageDetails.h"
#include "app/features/dashboard/presentation/StorageRing.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/clean/ReviewShortcuts.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryScreen.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/MemoryLocalStore.h"
#include "app/services/StorageService.h"
#include "phone_screen_fixture.h"
#include "tests/phone/media_builders.h"

using namespace bn;
using bntest::FlakyStore;
using bntest::PhoneScreens;

namespace {

// The em dash that the cards show in place of a figure that is not known, such as the scanned size
// before a scan or the centre of the ring without a snapshot. It keeps "unknown" apart from a real
// zero.
const QString kDash = QString(QChar(0x2014));

struct Window {
    // The screen is made first because it is the root page of the stack. The default empty
    // callback serves the tests that never press "see all"; the routes are the shell's own, so the
    // buttons push real pages.
    explicit Window(ProviderContainer& container, std::function<void()> onOpenClean = {})
    {
        screen = new DashboardScreen(container, std::move(onOpenClean), phoneReviewRoutes(container));
        stack = new PageStack(screen);
        container.attachTo(stack);
        stack->resize(412, 892);
        stack->show();
    }
    // Only the stack is deleted. The screen pointer is borrowed for access to the page and must
    // not be deleted as well, nor used after this point.
    ~Window() { delete stack; }
    DashboardScreen* screen;
    PageStack* stack;
};

}  // namespace

// Tests that need another snapshot, store or start state pass overrides to PhoneScreens. They are
// in place before the first widget is built, so a screen never shows the default value first.
class PhoneDashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storageCardAndScan()
    {
        // The snapshot takes the total and then the free space: 128 - 32 = 96 GB used, and 96 /
        // 128 gives the 75% in the ring. The sizes are in decimal units, so 32'000'000'000 bytes
        // read as exactly 32.0 GB.
        PhoneScreens app(phonesim::AccessMode::Full,
                         {storageSnapshotProvider.overrideWithValue(
                             StorageSnapshot::create(128'000'000'000, 32'000'000'000).value())});
        bool openedClean = false;
        Window w(*app.container, [&] { openedClean = true; });
        DashboardScreen* s = w.screen;
        // The storage area is a stacked widget that shows one page at a time. The test waits until
        // the card is the current page, as the visibility checks on the card's parts would fail
        // behind another page.
        QTRY_COMPARE(s->storageArea()->currentWidget(), static_cast<QWidget*>(s->storageCard()));
        StorageCard* card = s->storageCard();
        QCOMPARE(card->usedText()->text(), QStringLiteral("96.0 GB"));
        QCOMPARE(card->usedOfText()->text(), QStringLiteral("used of 128.0 GB"));
        QCOMPARE(card->availableText()->text(), QStringLiteral("32.0 GB available"));
        QVERIFY(card->ring()->isVisible());
        QCOMPARE(card->ring()->centreText(), QStringLiteral("75%"));
        QCOMPARE(card->ring()->accessibleName(), QStringLiteral("75 percent used"));
        QCOMPARE(card->scannedMetric()->valueLabel()->text(), kDash);
        QCOMPARE(card->reviewMetric()->valueLabel()->text(), QStringLiteral("Not scanned"));
        // The scan and the refresh button take turns: the first shows while there is no result,
        // the second once there is one. The same pair of checks is made the other way round after
        // the scan.
        QVERIFY(s->scanButton()->isVisible());
        QVERIFY(!s->refreshButton()->isVisible());
        QVERIFY(!s->accessButton()->isVisible());  // full access
        QVERIFY(s->shortcuts()->isInRow());

        QVERIFY(app.scan());
        QVERIFY(!s->scanButton()->isVisible());
        QVERIFY(s->refreshButton()->isVisible());
        // Only the unit is checked, as the size depends on the fixture's files. That is enough to
        // tell a figure from the dash shown before the scan, which does not end in "B".
        QVERIFY(card->scannedMetric()->valueLabel()->text().endsWith(QStringLiteral("B")));

        // While a scan runs both scan buttons wait.
        app.slowPages();
        const Future<void> running = app.container->notifier(scanControllerProvider)->start();
        QTRY_VERIFY(app.container->read(scanControllerProvider)->isBusy());
        QVERIFY(!s->refreshButton()->isEnabled());
        QTRY_VERIFY(running.isReady());
        QVERIFY(s->refreshButton()->isEnabled());

        // "See all" does not push a page of its own; it calls the function given to the screen,
        // which leaves the move to the clean page to whoever built the dashboard.
        s->seeAllButton()->click();
        QVERIFY(openedClean);

        // The history button pushes "Recent scans"; its back button returns.
        s->historyButton()->click();
        QCOMPARE(w.stack->depth(), 2);
        auto* history = qobject_cast<ScanHistoryScreen*>(w.stack->top());
        QVERIFY(history);
        QCOMPARE(history->rows().size(), std::size_t(2));  // the two scans above
    }

    // A large result's metrics are worked out off the window's thread; an
    // answer that comes after a newer result was shown is dropped.
    void largeResultMetrics()
    {
        const StorageSnapshot snapshot = StorageSnapshot::create(128'000'000'000, 32'000'000'000).value();
        ScanResult::Fields large;
        // Every item has 1 << 20 = 1'048'576 bytes. The extra ten take the result past the size
        // from which the card works on another thread, and the one screenshot added below is the
        // only item meant to count for review.
        for (std::size_t i = 0; i < StorageCard::kMetricsOffThreadFrom + 10; ++i)
            large.items.push_back(bntest::photoItem(QStringLiteral("p%1").arg(i), 1 << 20));
        large.items.push_back(
            bntest::with(bntest::photoItem(QStringLiteral("Screenshot_1.png"), 1 << 20),
                         [](MediaItem& item) { item.path = QStringLiteral("Pictures/Screenshots"); }));
        // A minimum of 2 to the power of 40 bytes is far above the size of any item, so none
        // counts for review by its size. The cast is needed because shifting a plain int by 40
        // bits is undefined.
        large.minimum = qint64(1) << 40;
        ScanState scan;
        scan.result = ScanResult::make(large);
        StorageCard card;
        card.setData(snapshot, scan, {}, 0);
        // The screenshot alone makes up this figure: 1'048'576 bytes are 1.05 million, shown as
        // 1.0 MB. The scanned figure covers all items, hence the item count shifted by 20 bits in
        // the next check.
        QTRY_COMPARE(card.reviewMetric()->valueLabel()->text(), QStringLiteral("1.0 MB"));
        QCOMPARE(card.scannedMetric()->valueLabel()->text(), formatStorageBytes(qint64(large.items.size()) << 20));

        // The large result's answer is still on its way when a small one is shown.
        card.setData(snapshot, scan, {QStringLiteral("Screenshot_1.png")}, 0);
        ScanState small;
        small.result = ScanResult::make(
            {.items = {bntest::photoItem(QStringLiteral("one"), 2 << 20)}, .minimum = qint64(1) << 40});
        // The small result has one plain photo of 2 << 20 = 2'097'152 bytes, or 2.1 MB. It is far
        // below the threshold, so its figures have to be on the labels as soon as setData()
        // returns, while the work for the large result may still be running.
        card.setData(snapshot, small, {}, 0);
        QCOMPARE(card.scannedMetric()->valueLabel()->text(), QStringLiteral("2.1 MB"));
        // Waiting for the pool lets the older calculation finish, and processing events delivers
        // whatever it has queued for this thread. Without both steps the last checks could run
        // before the late answer had a chance to overwrite the labels, and would prove nothing.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(card.scannedMetric()->valueLabel()->text(), QStringLiteral("2.1 MB"));
        QCOMPARE(card.reviewMetric()->valueLabel()->text(), QStringLiteral("0 B"));
    }

    void emptySnapshotAndFailedRead()
    {
        int reads = 0;
        // The first read fails and each later one succeeds with an empty snapshot, so a single
        // test passes through both forms. The counter is declared before the container because the
        // override refers to it for as long as the container lives.
        PhoneScreens app(phonesim::AccessMode::Full, {storageSnapshotProvider.overrideWith([&reads](Ref&) {
                             return ++reads == 1 ? Future<StorageSnapshot>::ready(Error::io(QStringLiteral("no")))
                                                 : Future<StorageSnapshot>::ready(StorageSnapshot());
                         })});
        Window w(*app.container);
        DashboardScreen* s = w.screen;
        QTRY_COMPARE(s->storageArea()->currentWidget(), static_cast<QWidget*>(s->storageError()));
        QCOMPARE(s->storageError()->titleLabel()->text(), QStringLiteral("Storage is unavailable"));
        s->tryAgainButton()->click();
        QTRY_COMPARE(s->storageArea()->currentWidget(), static_cast<QWidget*>(s->storageCard()));
        StorageCard* card = s->storageCard();
        // An empty snapshot is a successful read without figures, so the card appears and says so
        // in words. Only a read that ends in an error brings up the page with the "try again"
        // button.
        QCOMPARE(card->usedText()->text(), QStringLiteral("Not measured"));
        QCOMPARE(card->usedOfText()->text(), QStringLiteral("Device storage unavailable"));
        QCOMPARE(card->ring()->centreText(), kDash);
        QCOMPARE(card->availableText()->text(), kDash + QStringLiteral(" available"));

        // Refreshing the page reads the snapshot again.
        s->page()->refresh();
        QTRY_VERIFY(!s->page()->isRefreshing());
        // One read at the start, one by "try again" and one by the refresh make three. The count
        // is taken after the refresh has ended, so a second read within it would show up here.
        QCOMPARE(reads, 3);
    }

    void cleanupTotals()
    {
        // The test keeps its own pointer to the store so that it can switch the failure off later.
        // The store fails until then, which is what brings up the retry button after the first
        // cleanup is recorded.
        auto store = std::make_shared<FlakyStore>();
        PhoneScreens app(phonesim::AccessMode::Full, {localStoreProvider.overrideWithValue(store)});
        Window w(*app.container);
        CleanupImpactCard* card = w.screen->impactCard();
        QCOMPARE(card->totalLabel()->text(), QStringLiteral("0 B"));
        QCOMPARE(card->captionLabel()->text(), QStringLiteral("No completed cleanups yet"));
        QVERIFY(!card->retryButton()->isVisible());

        app.container->notifier(localDataProvider)->recordCleanup(2'500'000, 2, true);
        QTRY_VERIFY(card->retryButton()->isVisible());
        // The new total, 2'500'000 bytes or 2.5 MB, is shown although saving it has failed: the
        // figures in memory count at once, and the failure is told beside them.
        QCOMPARE(card->totalLabel()->text(), QStringLiteral("2.5 MB"));
        QCOMPARE(card->captionLabel()->text(), QStringLiteral("2 items removed with BrightNook"));
        QVERIFY(card->noteLabel()->isVisible());
        QVERIFY(card->saveFailedLabel()->isVisible());
        // The store has to work again before the button is pressed, or the retry would fail in the
        // same way and the button would stay.
        store->failing = false;
        card->retryButton()->click();
        QTRY_VERIFY(!card->retryButton()->isVisible());
        QVERIFY(!card->saveFailedLabel()->isVisible());

        InformationSheet* sheet = card->showTotals();
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Your cleanup impact"));
        QStringList texts;
        // The totals line is looked up among all labels of the sheet, so the check holds wherever
        // in the sheet the line is placed.
        for (QLabel* label : sheet->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("2.5 MB \u00b7 2 items")));
        sheet->gotItButton()->click();
    }

    void startupFallback()
    {
        // Starts with the data used when the saved file could not be read. The card must not show
        // "0 B" then, which would claim that nothing was ever cleaned, and it offers no retry
        // because there is no failed save to repeat.
        PhoneScreens app(phonesim::AccessMode::Full,
                         {initialLocalDataProvider.overrideWithValue(LocalData::startupFallback())});
        Window w(*app.container);
        CleanupImpactCard* card = w.screen->impactCard();
        QCOMPARE(card->totalLabel()->text(), QStringLiteral("Unavailable"));
        QCOMPARE(card->captionLabel()->text(), QStringLiteral("Saved totals could not be read"));
        QVERIFY(!card->retryButton()->isVisible());
    }

    // A limited selection shows the access button; it opens the storage
    // details, whose access buttons wait during a scan.
    void partialAccessAndDetails()
    {
        PhoneScreens app(phonesim::AccessMode::Limited,
                         {storageSnapshotProvider.overrideWithValue(StorageSnapshot::create(1000, 400, 401).value())});
        Window w(*app.container);
        DashboardScreen* s = w.screen;
        QVERIFY(app.scan());
        QVERIFY(s->accessButton()->isVisible());
        // The expected text is taken from the controller's access state and not written out, so
        // the button must always name the access as the scan reports it.
        QCOMPARE(s->accessButton()->text(), app.container->read(scanControllerProvider)->access.label());
        s->accessButton()->click();
        auto* details = w.stack->window()->findChild<StorageDetails*>();
        QVERIFY(details);
        QVERIFY(details->storageBlock()->isVisibleTo(details));
        QCOMPARE(details->storageRows().size(), 4);
        QVERIFY(details->reclaimableLabel()->isVisibleTo(details));
        QVERIFY(details->coverageLabel()->text().startsWith(QStringLiteral("4 photos \u00b7 0 videos")));
        QVERIFY(details->settingsButton()->isVisibleTo(details));
        QVERIFY(details->hintLabel()->text().startsWith(QStringLiteral("Only permitted items appear.")));

        app.slowPages();
        const Future<void> running = app.container->notifier(scanControllerProvider)->start();
        QTRY_VERIFY(app.container->read(scanControllerProvider)->isBusy());
        QVERIFY(!details->photoAccessButton()->isEnabled());
        QVERIFY(!details->settingsButton()->isEnabled());
        QVERIFY(!details->documentsButton()->isEnabled());
        // This button stays usable during a scan, unlike the three checked above, which lead to
        // changes in access or to choosing documents.
        QVERIFY(details->otherStorageButton()->isEnabled());
        // The scan is allowed to finish before the test returns, so that the window and the
        // container are not torn down in the middle of it.
        QTRY_VERIFY(running.isReady());
    }

    // As in the phone window, the container sits on the app's widget, below
    // the window the sheet lies over: "Photo access" still opens the access
    // dialog, and "Change access" asks the phone.
    void photoAccessFromTheDetailsSheet()
    {
        PhoneScreens app(phonesim::AccessMode::Limited);
        // The window is built by hand here because the other tests show the stack as a window of
        // its own. Here the stack sits one level below, so the sheet, as a child of the window, is
        // outside the widget the container is attached to.
        QWidget window;
        auto* screen = new DashboardScreen(*app.container, {}, {});
        auto* stack = new PageStack(screen);
        auto* layout = new QVBoxLayout(&window);
        // Adding the stack to the layout makes it a child of the window, which frees it. The
        // window is declared after the container and so goes first.
        layout->addWidget(stack);
        app.container->attachTo(stack);
        window.resize(412, 892);
        window.show();
        QVERIFY(app.scan());
        screen->accessButton()->click();
        auto* details = window.findChild<StorageDetails*>();
        QVERIFY(details);
        QVERIFY(details->photoAccessButton()->isEnabled());
        details->photoAccessButton()->click();
        ScanExplanationDialog* dialog = nullptr;
        // The assignment stands inside the condition on purpose: each attempt searches again, and
        // once the wait succeeds the pointer is set to the visible dialog. While the search finds
        // nothing, the && stops before the null pointer is used.
        QTRY_VERIFY((dialog = window.findChild<ScanExplanationDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->continueButton()->text(), QStringLiteral("Change access"));
        // The count is taken just before the click and compared as a difference, since earlier
        // steps may already have asked the phone for access.
        const int before = app.host->callCount(QStringLiteral("requestAccess"));
        dialog->continueButton()->click();
        QTRY_COMPARE(app.host->callCount(QStringLiteral("requestAccess")), before + 1);
        QTRY_VERIFY(!app.container->read(scanControllerProvider)->isBusy());
    }

    void detailsWithoutStorageOrAccess()
    {
        PhoneScreens app(phonesim::AccessMode::Denied, {storageSnapshotProvider.overrideWith([](Ref&) {
                             return Future<StorageSnapshot>::ready(Error::io(QStringLiteral("no")));
                         })});
        // The sheet is made directly and never shown, so its parts are asked with isVisibleTo().
        // No scan has run and access is denied: the hint therefore asks for access, where a
        // limited selection gets the line about permitted items.
        StorageDetails details(*app.container, {});
        QVERIFY(!details.storageBlock()->isVisibleTo(&details));
        QCOMPARE(details.coverageLabel()->text(), QStringLiteral("No saved scan"));
        QCOMPARE(details.hintLabel()->text(), QStringLiteral("Allow photo and video access to scan your library."));
        QVERIFY(!details.settingsButton()->isVisibleTo(&details));
    }
};

QTEST_MAIN(PhoneDashboardTest)
#include "tst_phone_dashboard.moc"
