// The photo review screens over the simulated host: the category screen
// (automatic check, "Select extras (keep one)", the 500-tick cap, the removal
// confirmation and its report, thumbnails of the rows in view) and the swipe review (mouse drags, arrow
// keys, stamps, "All reviewed", Undo). Timed rules run on a fake clock.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/core/platform/PlatformProvider.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/PageStack.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/cleanup/presentation/CategoryScreen.h"
#include "app/features/cleanup/presentation/MarkedReviewScreen.h"
#include "app/features/cleanup/presentation/RemovalConfirmation.h"
#include "app/features/cleanup/presentation/SwipeCardArea.h"
#include "app/features/cleanup/presentation/SwipeReviewScreen.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/Clocks.h"
#include "app/services/HostChannels.h"
#include "app/services/LocalDataProviders.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

using namespace bn;

namespace {

// A folder, the simulated host over it and a container with a fake clock.
struct Phone {
    // Members are destroyed in reverse order: the container goes before the host and the messenger
    // it talks through, and the folder is removed last. Keep this order when adding members.
    QTemporaryDir dir;
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    std::unique_ptr<phonesim::SimulatedPhoneHost> host;
    std::unique_ptr<ProviderContainer> container;
    // The fake time in milliseconds. The clock override reads it and advance() moves it, so timed
    // rules do not depend on how fast the machine is.
    qint64 now = 1000;
    // Pending one-shot timers, each with its due time on the fake clock and its callback. They
    // stand in the order they were set, not by due time.
    std::vector<std::pair<qint64, std::function<void()>>> timers;

    // Must be called before start(), which scans the folder. The date is in seconds since the
    // epoch and decides the order the tests rely on. A failed QVERIFY here returns from this
    // helper only; the test is marked as failed but runs on.
    void photo(const QString& name, quint32 seed, qint64 date = 1'600'000'000)
    {
        QVERIFY(phonesim::writePhoto(dir.path() + u'/' + name, phonesim::patternPhoto(seed, {90, 80}), "PNG",
                                     QDateTime::fromSecsSinceEpoch(date)));
    }
    // The source must have been written by photo() before. The copy has the same content under
    // another name and its own date, which is how the tests build a group of duplicates.
    void copy(const QString& from, const QString& to, qint64 date)
    {
        QVERIFY(
            phonesim::copyPhoto(dir.path() + u'/' + from, dir.path() + u'/' + to, QDateTime::fromSecsSinceEpoch(date)));
    }
    // Starts the host over the folder, builds the container with the fake clock and timers, and
    // runs the first scan to its end. Screens are created after this, so they find a complete
    // result.
    void start()
    {
        host = std::make_unique<phonesim::SimulatedPhoneHost>(messenger,
                                                              phonesim::PhoneHostOptions{.mediaDir = dir.path()});
        // The lambdas capture this and read the members when called, so the Phone must stay where
        // it is after start().
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            binaryMessengerProvider.overrideWithValue(messenger),
            targetPlatformProvider.overrideWithValue(TargetPlatform::Android),
            monotonicClockProvider.overrideWithValue([this] { return now; }),
            oneShotTimerProvider.overrideWithValue(
                [this](int ms, std::function<void()> callback) { timers.emplace_back(now + ms, std::move(callback)); }),
            scanClockProvider.overrideWithValue([] { return QDateTime::fromSecsSinceEpoch(1'700'000'000); })});
        const Future<void> scan = container->notifier(scanControllerProvider)->start();
        // The scan runs in real time through the event loop, not on the fake clock. It gets 20
        // seconds instead of QtTest's usual 5, as one test scans 501 photos.
        QTRY_VERIFY_WITH_TIMEOUT(scan.isReady(), 20000);
        QCOMPARE(container->read(scanControllerProvider)->status, ScanStatus::Complete);
    }
    // Moves the clock in steps of 4 ms and fires what has become due after each step, so a timer
    // set by a callback can still fire within the same call. An animation that sets its next timer
    // from the last one therefore runs through. Amounts are rounded up to whole steps: 20 makes 5
    // steps, while 3990 makes 998 steps and moves the clock by 3992.
    void advance(qint64 ms)
    {
        for (qint64 step = 0; step < ms; step += 4) {
            now += 4;
            // Timers still in the future move to the front and the due ones to the back, both in
            // their old order. Timers due in the same step thus fire in the order they were set.
            auto due =
                std::stable_partition(timers.begin(), timers.end(), [&](const auto& t) { return t.first > now; });
            // The due callbacks are moved out and erased from the list before any of them runs. A
            // callback may set a new timer, and adding to the vector could invalidate iterators
            // still in use.
            std::vector<std::pair<qint64, std::function<void()>>> fire(std::make_move_iterator(due),
                                                                       std::make_move_iterator(timers.end()));
            timers.erase(due, timers.end());
            for (auto& [at, callback] : fire)
                callback();
        }
    }
    // The automatic checks and deletions also run through the scan controller, so tests poll this
    // to know that one has ended.
    bool idle() { return !container->read(scanControllerProvider)->isBusy(); }
};

}  // namespace

// Each test writes its photos, calls Phone::start() and then puts a real screen on the container,
// driving it with mouse and key events. Two kinds of time are in play: replies from the simulated
// host need the real event loop and are awaited with the QTRY macros, while snackbars and card
// animations move only when a test calls advance(). Results are checked on the screen, in the
// container and in the folder or the host's call counts.
class PhotoReviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Copies a, b and c are dated 2000, 3000 and 1000, so c is the oldest and the one to keep.
    // Photo d has another pattern and belongs to no group.
    void categoryChecksOnceThenDeletesTheExtras()
    {
        Phone phone;
        phone.photo("a.png", 1, 2000);
        phone.copy("a.png", "b.png", 3000);
        phone.copy("a.png", "c.png", 1000);
        phone.photo("d.png", 2, 2000);
        phone.start();
        QWidget window;
        window.resize(412, 892);
        phone.container->attachTo(&window);
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Duplicates, &window);
        screen->resize(window.size());
        window.show();
        QCOMPARE(screen->infoButton()->toolTip(), QStringLiteral("About duplicate photos"));
        // The check starts by itself after the first frame, once.
        QTRY_VERIFY(phone.container->read(scanControllerProvider)->result->duplicatesChecked());
        QTRY_VERIFY(phone.idle());
        // One scan was started by start() and one by the screen's own check; a third would mean
        // that the check had started again.
        QCOMPARE(phone.host->callCount("beginScan"), 2);
        // The group is one row, while the count label counts its three photos. Photo d is in
        // neither.
        QCOMPARE(screen->rows()->row(0).title, QString::fromUtf8("Duplicate group \u00b7 3 copies"));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 items"));

        // Keep one: the oldest copy (c) stays unticked.
        QTest::mouseClick(screen->selectButton(), Qt::LeftButton);
        QCOMPARE(screen->selection(), (QStringList{"sim:a.png", "sim:b.png"}));
        QVERIFY(screen->selectedLabel()->text().startsWith(QStringLiteral("2 selected \u00b7 ")));
        QTest::mouseClick(screen->reviewButton(), Qt::LeftButton);
        RemovalDialog* dialog = nullptr;
        // The assignment is part of the condition, so each retry searches again and dialog ends up
        // holding the one that was found.
        QTRY_VERIFY((dialog = window.findChild<RemovalDialog*>()) != nullptr);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Permanently delete 2 files?"));
        QVERIFY(dialog->textLabel()->text().contains(QStringLiteral(" selected.\n\nThis cannot be undone.")));
        // One copy stays unticked, so the text must not speak of every copy.
        QVERIFY(!dialog->textLabel()->text().contains(QStringLiteral("Every copy")));
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(Snackbar::current(&window) != nullptr);
        QCOMPARE(Snackbar::current(&window)->text(), QStringLiteral("2 removals confirmed."));
        // The simulated host moves deleted files to this folder instead of erasing them, so the
        // test can see which file went and that the kept copy is still in place.
        QVERIFY(QFileInfo::exists(phone.dir.path() + "/.phone-sim-trash/a.png"));
        QVERIFY(QFileInfo::exists(phone.dir.path() + "/c.png"));
        // A new result: the selection is cleared, and the group of one is gone.
        QVERIFY(screen->selection().isEmpty());
        QVERIFY(screen->emptyPanel() && screen->emptyPanel()->isVisible());
        // The two removals must also reach the stored cleanup totals, not only the snackbar.
        QCOMPARE(phone.container->read(localDataProvider)->cleanup.removedItems, 2);
    }

    // 501 photos are one more than the cap. The dates rise by one second per photo, which fixes
    // the order: Screenshot_500 comes first and Screenshot_000 last, at index 500.
    void ticksStopAt500WithANotice()
    {
        Phone phone;
        for (int i = 0; i < 501; ++i)
            phone.photo(QStringLiteral("Screenshot_%1.png").arg(i, 3, 10, QLatin1Char('0')), quint32(i + 10),
                        1'600'000'000 + i);
        phone.start();
        QWidget window;
        window.resize(412, 892);
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Screenshots, &window);
        screen->resize(window.size());
        window.show();
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("501 items"));
        QTest::mouseClick(screen->selectButton(), Qt::LeftButton);
        QCOMPARE(screen->selection().size(), 500);
        // Newest first: the oldest screenshot is the one left.
        const auto last = screen->itemAt(500);
        QVERIFY(last);
        QCOMPARE(last->name, QStringLiteral("Screenshot_000.png"));
        // Ticking the 501st photo directly is refused: the selection stays at 500 and the notice
        // tells why.
        screen->toggle(*last, true);
        QCOMPARE(screen->selection().size(), 500);
        QVERIFY(Snackbar::current(&window));
        QCOMPARE(Snackbar::current(&window)->text(), QStringLiteral("Review up to 500 files per deletion."));
        // The notice lasts 4000 ms. This call moves the clock by 3992, so it must still be there;
        // the 20 ms below bring the total to 4012 and it must be gone.
        phone.advance(3990);
        QVERIFY(Snackbar::current(&window));
        phone.advance(20);
        QVERIFY(!Snackbar::current(&window));
        QTest::mouseClick(screen->clearButton(), Qt::LeftButton);
        QVERIFY(screen->selection().isEmpty());
        // With nothing selected there is nothing to review, so the button disappears with the last
        // tick.
        QVERIFY(!screen->reviewButton()->isVisible());
    }

    void categoryRowsShowTheThumbnailsOfRowsInView()
    {
        Phone phone;
        for (int i = 0; i < 80; ++i)
            phone.photo(QStringLiteral("Screenshot_%1.png").arg(i, 2, 10, QLatin1Char('0')), quint32(i + 10),
                        1'600'000'000 + i);
        phone.start();
        // Counted before the screen exists, so thumbnails requested earlier are not put down to
        // the list.
        const int before = phone.host->callCount("thumbnail");
        QWidget window;
        window.resize(412, 892);
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Screenshots, &window);
        screen->resize(window.size());
        window.show();
        // Rows are painted once the window is exposed, and the list asks for the pictures of the
        // rows in view.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CardListView* list = screen->list();
        CardPictures* pictures = list->cardDelegate()->pictures();
        QVERIFY(pictures);
        const QString first = screen->rows()->row(0).picture;
        // The picture comes back from the host through the event loop, so the test waits until the
        // list keeps it.
        QTRY_VERIFY(pictures->isKept(first));
        QVERIFY(!pictures->picture(first).isNull());
        // Only the rows in view asked the host.
        const int asked = phone.host->callCount("thumbnail") - before;
        // The lower bound shows that the list asked at all. The upper one lies far below the 80
        // rows, yet does not tie the test to an exact row height.
        QVERIFY(asked > 0 && asked < 20);
        QVERIFY(!pictures->isKept(screen->rows()->row(79).picture));

        QStringList previewed;
        connect(screen, &CategoryScreen::previewRequested, screen,
                [&previewed](const MediaItem& item) { previewed << item.uri; });
        // The click lands on the picture part of the first row. That asks for a preview and must
        // not tick the row, as the empty selection below shows.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->cardDelegate()->pictureRect(list->rowRect(0)).center());
        QCOMPARE(previewed, QStringList{screen->itemAt(0)->uri});
        QVERIFY(screen->selection().isEmpty());
    }

    // Every thumbnail failed: the screen says how many photos could not be
    // compared, not that there is nothing here.
    void similarWithoutThumbnailsSaysHowMany()
    {
        Phone phone;
        phone.photo("a.png", 1, 1000);
        phone.photo("b.png", 2, 2000);
        phone.photo("c.png", 3, 3000);
        phone.start();
        // Added after start(), so the first scan completes normally and the thumbnails fail during
        // the check for similar photos.
        phone.host->addFault({.kind = phonesim::Fault::Kind::Error, .method = "thumbnail"});
        QWidget window;
        window.resize(412, 892);
        phone.container->attachTo(&window);
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Similar, &window);
        screen->resize(window.size());
        window.show();
        // Both conditions are needed before the message is read: the check is recorded in the
        // result and the controller has come to rest.
        QTRY_VERIFY(phone.container->read(scanControllerProvider)->result->similarChecked() && phone.idle());
        QCOMPARE(*phone.container->read(scanControllerProvider)->message,
                 QStringLiteral("3 items unavailable for this check."));
        // Lets the screen take in the last state first; otherwise the check for an absent panel
        // could pass too early.
        QCoreApplication::processEvents();
        // The panel may never have been created or may be hidden; either is right.
        QVERIFY(!screen->emptyPanel() || !screen->emptyPanel()->isVisible());
    }

    // Newest first, the photos are new at index 0, mid at 1 and old at 2; index 3 means that all
    // are reviewed. The steps build on each other: new is marked, mid kept and old marked, then
    // two undos lead back to index 1. The later checks on index and marks depend on this sequence.
    void swipeMarksKeepsAndUndoes()
    {
        Phone phone;
        phone.photo("old.png", 1, 1000);
        phone.photo("mid.png", 2, 2000);
        phone.photo("new.png", 3, 3000);
        phone.start();
        QWidget window;
        window.resize(412, 892);
        auto* review = new SwipeReviewScreen(*phone.container);
        auto* stack = new PageStack(review, &window);
        stack->resize(window.size());
        window.show();
        QCOMPARE(review->items().front().name, QStringLiteral("new.png"));
        QCOMPARE(review->deleteButton()->icon().isNull(), false);
        QCOMPARE(review->keepButton()->icon().isNull(), false);
        QCOMPARE(review->undoButton()->icon().isNull(), false);
        QCOMPARE(review->positionLabel()->text(), QStringLiteral("1 / 3"));
        SwipeCardArea* card = review->cardArea();
        const QPoint from = card->rect().center();

        // 50 exactly springs back; a stamp shows while dragging.
        QTest::mousePress(card, Qt::LeftButton, {}, from);
        QTest::mouseMove(card, from - QPoint(50, 0));
        QCOMPARE(review->stamp(), QStringLiteral("DELETE"));
        // The opacity is the distance dragged divided by 90, so 50 pixels give about 0.56.
        QCOMPARE(review->stampOpacity(), 50.0 / 90.0);
        QTest::mouseRelease(card, Qt::LeftButton, {}, from - QPoint(50, 0));
        QVERIFY(review->isAnimating());
        // The extra 20 ms let the last timer of the animation fire. Without the advance the card
        // would stay in motion, as its timers follow the fake clock.
        phone.advance(SwipeReviewScreen::kAnimationMs + 20);
        QCOMPARE(review->offset(), 0.0);
        QCOMPARE(review->index(), 0);

        // 60 left with 40 down is a swipe (60 > 48): Delete.
        QTest::mousePress(card, Qt::LeftButton, {}, from);
        // A swipe needs more than 50 pixels sideways and more than 1.2 times the vertical
        // movement: 40 down asks for more than 48, and 60 passes both.
        QTest::mouseMove(card, from + QPoint(-60, 40));
        QTest::mouseRelease(card, Qt::LeftButton, {}, from + QPoint(-60, 40));
        QVERIFY(!review->reviewButton()->isEnabled());  // animating
        phone.advance(SwipeReviewScreen::kAnimationMs + 20);
        QCOMPARE(review->marked(), QStringList{"sim:new.png"});
        QCOMPARE(review->index(), 1);

        // A drag to the right shows KEEP; the Right key keeps.
        QTest::mousePress(card, Qt::LeftButton, {}, from);
        // 30 pixels are enough for the stamp but not for a swipe, so the card springs back and the
        // index stays at 1 for the key that follows.
        QTest::mouseMove(card, from + QPoint(30, 0));
        QCOMPARE(review->stamp(), QStringLiteral("KEEP"));
        QTest::mouseRelease(card, Qt::LeftButton, {}, from + QPoint(30, 0));
        phone.advance(SwipeReviewScreen::kAnimationMs + 20);
        review->setFocus();
        // Keeps mid and moves to index 2. The Left key below then marks old and moves to 3, past
        // the last photo.
        QTest::keyClick(review, Qt::Key_Right);
        phone.advance(SwipeReviewScreen::kAnimationMs + 20);
        QTest::keyClick(review, Qt::Key_Left);
        phone.advance(SwipeReviewScreen::kAnimationMs + 20);
        // Marks are listed in the order they were made.
        QCOMPARE(review->marked(), (QStringList{"sim:new.png", "sim:old.png"}));
        QVERIFY(review->allReviewedPanel()->isVisible());
        QCOMPARE(review->reviewButton()->text(), QStringLiteral("Review 2 selected"));

        // Undo returns to the last photo and unmarks it; so does Ctrl+Z, with
        // the focus on any of the page's buttons.
        QTest::mouseClick(review->undoButton(), Qt::LeftButton);
        QCOMPARE(review->index(), 2);
        QCOMPARE(review->marked(), QStringList{"sim:new.png"});
        QVERIFY(!review->allReviewedPanel()->isVisible());
        // Keyboard focus is given to a widget only while its window is active, so this comes
        // before setFocus() on the button.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        review->keepButton()->setFocus();
        QTest::keyClick(review->keepButton(), Qt::Key_Z, Qt::ControlModifier);
        // The second undo takes back the decision on mid, which was to keep it. The index drops
        // from 2 to 1 and the marks do not change.
        QCOMPARE(review->index(), 1);
        QCOMPARE(review->marked(), QStringList{"sim:new.png"});
        review->setFocus();
        QTest::keyClick(review, Qt::Key_Right);  // the photo is seen again
        phone.advance(SwipeReviewScreen::kAnimationMs + 20);
        QCOMPARE(review->index(), 2);

        // "Review 1 selected" shows the marked photos first; nothing is asked or deleted yet.
        QTest::mouseClick(review->reviewButton(), Qt::LeftButton);
        auto* marked = qobject_cast<MarkedReviewScreen*>(stack->top());
        QVERIFY(marked);
        // Opening the list of marked photos must not yet ask for the deletion; the dialog belongs
        // to the button on that page.
        QVERIFY(!window.findChild<RemovalDialog*>());
        QCOMPARE(marked->marked(), QStringList{"sim:new.png"});
        QCOMPARE(marked->rows()->row(0).title, QStringLiteral("new.png"));
        QVERIFY(marked->rows()->row(0).checked);
        QVERIFY(marked->summaryLabel()->text().startsWith(QStringLiteral("1 selected")));
        QVERIFY(!marked->reviewButton()->icon().isNull());

        // A confirmed deletion drops the photo and moves the index back.
        QTest::mouseClick(marked->reviewButton(), Qt::LeftButton);
        RemovalDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<RemovalDialog*>()) != nullptr);
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        // Waits for the controller to rest as well as for the file to move, since the screens
        // update from the finished result.
        QTRY_VERIFY(phone.idle() && QFileInfo::exists(phone.dir.path() + "/.phone-sim-trash/new.png"));
        QTRY_COMPARE(review->items().size(), std::size_t(2));
        // The index was 2, on old. With new gone from position 0, old sits at position 1, so the
        // index drops by one and the same photo stays in view.
        QCOMPARE(review->index(), 1);
        QVERIFY(review->marked().isEmpty());
        // Nothing marked is left: back to the review.
        QTRY_COMPARE(stack->top(), static_cast<QWidget*>(review));

        // A new scan ends the review.
        const Future<void> again = phone.container->notifier(scanControllerProvider)->start();
        QTRY_VERIFY(again.isReady());
        QTRY_VERIFY(review->inactiveLabel()->isVisible());
        QVERIFY(!review->keepButton()->isEnabled() || !review->keepButton()->isVisible());
    }

    // Unticking a photo among the marked ones keeps it: the review's marks follow.
    void markedPhotosCanBeUnmarked()
    {
        Phone phone;
        phone.photo("a.png", 1, 1000);
        phone.photo("b.png", 2, 2000);
        phone.start();
        QWidget window;
        window.resize(412, 892);
        auto* review = new SwipeReviewScreen(*phone.container);
        auto* stack = new PageStack(review, &window);
        stack->resize(window.size());
        window.show();
        for (int i = 0; i < 2; ++i) {
            review->choose(SwipeReviewScreen::Decision::Delete);
            // Each choice starts an animation, and it has to end before the next photo can be
            // decided.
            phone.advance(SwipeReviewScreen::kAnimationMs + 20);
        }
        // b is newer and is shown first, so it is also marked first.
        QCOMPARE(review->marked(), (QStringList{"sim:b.png", "sim:a.png"}));
        review->reviewButton()->click();
        auto* marked = qobject_cast<MarkedReviewScreen*>(stack->top());
        QVERIFY(marked);
        QCOMPARE(marked->rows()->rowCount(), 2);
        CardListView* list = marked->list();
        // Row rectangles can be used only after the list has laid out its rows; the click position
        // below comes from one.
        QTRY_VERIFY(list->laidOut());
        // Hits the tick of the first row, which is b. It is taken out of this page and of the
        // review behind it, leaving a.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->cardDelegate()->checkRect(list->rowRect(0)).center());
        QCOMPARE(marked->marked(), QStringList{"sim:a.png"});
        QCOMPARE(review->marked(), QStringList{"sim:a.png"});
        QCOMPARE(review->reviewButton()->text(), QStringLiteral("Review 1 selected"));
        // Unticking changes marks only; the host must not have been asked to delete anything.
        QCOMPARE(phone.host->callCount("delete"), 0);
    }
};

QTEST_MAIN(PhotoReviewTest)
#include "tst_photo_review.moc"
