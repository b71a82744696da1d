// The phone form's scan screens: the status panel's titles, progress and
// labels, the activity preview and the scan explanation, over the simulated host.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/core/platform/PlatformProvider.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/PreviewItem.h"
#include "app/features/photo_scan/presentation/ScanActivityPreview.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"
#include "app/features/photo_scan/presentation/ScanStatusPanel.h"
#include "app/features/photo_scan/presentation/ScanStatusText.h"
#include "app/services/HostChannels.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

using namespace bn;

namespace {

// Checks the scan widgets in two ways. Most tests build a `ScanState` by hand, pass it to the
// title function or to a `ScanStatusPanel`, and compare the resulting text, counts and visibility,
// so no scan runs. The last test runs the whole path: a `ProviderContainer` talks through a
// messenger to a `SimulatedPhoneHost` over a temporary folder, and the scan explanation starts a
// scan or asks for access. No state passes from one test to another, as each builds its own
// objects.
MediaItem item(const QString& name, const QString& mime = QStringLiteral("image/png"))
{
    MediaItem i;
    // The uri follows from the name: "a.png" becomes "sim:a.png", the same form the deletion and
    // result states below use.
    i.uri = QStringLiteral("sim:") + name;
    i.name = name;
    i.mime = mime;
    return i;
}

// A `total` of nullopt stands for a scan that doesn't know its file count yet; the panel then
// shows only the processed number. Access, result and message keep their defaults.
ScanState scanning(QString stage, qint64 processed, std::optional<qint64> total)
{
    ScanState s;
    s.status = ScanStatus::Scanning;
    s.stage = std::move(stage);
    s.processed = processed;
    s.total = total;
    return s;
}

}  // namespace

class PhoneScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this table with `titles()` by name, so the two must be renamed together. The
    // status travels as an int and is cast back there.
    void titles_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("title");
        QTest::newRow("reading") << int(ScanStatus::Scanning) << "Reading accessible files"
                                 << "Reading your library";
        QTest::newRow("pages") << int(ScanStatus::Scanning) << "Reading accessible photos and videos"
                               << "Reading your library";
        QTest::newRow("refresh") << int(ScanStatus::Scanning) << "Refreshing library"
                                 << "Refreshing library";
        QTest::newRow("preparing") << int(ScanStatus::Scanning) << "Preparing check"
                                   << "Preparing check";
        // Some stages get a title of their own wording, like this one and the two reading stages,
        // while "Refreshing library" and "Preparing check" come through unchanged. A changed stage
        // text therefore has to be changed here too.
        QTest::newRow("comparing") << int(ScanStatus::Scanning) << "Comparing file contents"
                                   << "Checking duplicates";
        QTest::newRow("idle, nothing allowed") << int(ScanStatus::Idle) << ""
                                               << "Choose what to share";
        QTest::newRow("denied") << int(ScanStatus::Denied) << ""
                                << "Choose what to share";
        QTest::newRow("error") << int(ScanStatus::Error) << "" << QString::fromUtf8("We couldn\u2019t finish");
        QTest::newRow("unsupported") << int(ScanStatus::Unsupported) << ""
                                     << "Requires Android 11+ or iOS 15+";
    }
    void titles()
    {
        QFETCH(int, status);
        QFETCH(QString, stage);
        QFETCH(QString, title);
        ScanState s;
        s.status = ScanStatus(status);
        s.stage = stage;
        QCOMPARE(scanStatusTitle(s), title);
        // Only the idle row goes through a second check: the same state with a selection allowed
        // must change from "Choose what to share" to "Access updated".
        if (s.status == ScanStatus::Idle) {
            s.access.selected = true;  // a selection is allowed
            QCOMPARE(scanStatusTitle(s), QStringLiteral("Access updated"));
        }
    }

    void progressAndCounts()
    {
        ScanStatusPanel panel(true);
        panel.resize(400, 600);
        panel.setState(scanning(QStringLiteral("Reading accessible photos and videos"), 12, std::nullopt));
        // The panel has to be shown before the checks below, because `isVisible()` is false for a
        // child whose window is hidden.
        panel.show();
        QVERIFY(panel.cardShown());
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("12 files"));
        QCOMPARE(panel.progressBar()->maximum(), 0);  // running without a value
        QVERIFY(panel.cancelButton()->isVisible());
        QCOMPARE(panel.preview()->emptyLabel()->text(), QStringLiteral("Your photos will appear here."));
        QVERIFY(panel.preview()->emptyLabel()->isVisible());

        ScanState check = scanning(QStringLiteral("Comparing file contents"), 3, 10);
        check.recent = {item("a.png"), item("b.mp4", "video/mp4"), item("c.png")};
        // The current item is the last recent one, c.png, which is why the activity label is
        // expected to start with "Comparing c.png".
        check.current = check.recent.back();
        panel.setState(check);
        QCOMPARE(panel.countLabel()->text(), QStringLiteral("3 / 10 files"));
        // Compared as a percentage, so the bar's own scale stays free: 3 of 10 gives 30, and so
        // would 300 of 1000.
        QCOMPARE(panel.progressBar()->value() * 100 / panel.progressBar()->maximum(), 30);
        QCOMPARE(panel.titleLabel()->text(), QStringLiteral("Checking duplicates"));
        QCOMPARE(panel.preview()->tiles().size(), std::size_t(3));
        QCOMPARE(PreviewItem::placeholderIcon(check.recent[1]), QStringLiteral("videocam_outlined"));
        QVERIFY(panel.preview()->currentLabel()->text().startsWith(QStringLiteral("Comparing c.png")));
    }

    void panelVisibility()
    {
        ScanStatusPanel category(false);
        ScanState complete;
        complete.status = ScanStatus::Complete;
        category.setState(complete);
        QVERIFY(!category.cardShown());  // nothing to say in a category screen
        complete.message = QStringLiteral("2 items unavailable for this check.");
        category.setState(complete);
        QVERIFY(category.cardShown());
        // A deletion's report is the deleting page's snackbar, not a card
        // over every category; a result that may be out of date says so.
        complete.message.reset();
        // The message was cleared first; otherwise it would bring up the card by itself and the
        // deletion alone would not be tested.
        complete.deletion = DeletionOutcome{.removed = {QStringLiteral("sim:a.png")}};
        category.setState(complete);
        QVERIFY(!category.cardShown());
        // The deletion stays set and there is still no message, so the card and its text can only
        // come from the stale mark on the result.
        complete.result = ScanResult::make({})->markedStale();
        category.setState(complete);
        QVERIFY(category.cardShown());
        QCOMPARE(category.messageLabel()->text(),
                 QStringLiteral("This list may be out of date: some deleted files may be gone. Scan again to check."));

        ScanStatusPanel summary(true);
        ScanState idle;
        summary.setState(idle);
        QVERIFY(!summary.cardShown());
        idle.message = QStringLiteral("Access updated. Scan to refresh your results.");
        // Here image access alone gives the title that `titles()` gets from a selection.
        idle.access.images = true;
        summary.setState(idle);
        QVERIFY(summary.cardShown());
        QCOMPARE(summary.titleLabel()->text(), QStringLiteral("Access updated"));

        ScanState done;
        done.status = ScanStatus::Complete;
        // The values are positional and follow the field order of the access struct, so reordering
        // its fields changes what this line grants. With no result set, the summary counts 0
        // files.
        done.access = {true, true, true, false, {}};
        summary.setState(done);
        QCOMPARE(summary.summaryLabel()->text(), QString::fromUtf8("0 files \u00b7 Photos and videos allowed"));
        done.result = ScanResult::make({.items = {MediaItem{.uri = QStringLiteral("sim:a.png")}}});
        summary.setState(done);
        QCOMPARE(summary.summaryLabel()->text(), QString::fromUtf8("1 file \u00b7 Photos and videos allowed"));
        // This panel is never shown, so `isVisible()` would be false either way; `isVisibleTo()`
        // tells whether the button would appear along with its panel.
        QVERIFY(!summary.allowButton()->isVisibleTo(&summary));
        // The access flags and the result are kept, so the status alone brings the allow button
        // back.
        done.status = ScanStatus::Denied;
        summary.setState(done);
        QVERIFY(summary.allowButton()->isVisibleTo(&summary));
    }

    void updatedLabels()
    {
        // The current time is passed in, which keeps the expected labels independent of the clock
        // and the day of the run.
        const QDateTime now(QDate(2025, 3, 10), QTime(8, 0));
        QCOMPARE(updatedLabel(QDateTime(QDate(2025, 3, 9), QTime(9, 5)), now),
                 QString::fromUtf8("Updated yesterday \u00b7 09:05"));
        QCOMPARE(updatedLabel(QDateTime(QDate(2025, 3, 10), QTime(7, 59)), now),
                 QString::fromUtf8("Updated today \u00b7 07:59"));
        // Six days back falls outside today and yesterday, so the label gives the date as
        // day/month/year without leading zeros, while the time keeps two digits.
        QCOMPARE(updatedLabel(QDateTime(QDate(2025, 3, 4), QTime(14, 30)), now),
                 QString::fromUtf8("Updated 4/3/2025 \u00b7 14:30"));
        // Calendar days, not 24-hour spans: late yesterday is still yesterday in the early morning.
        QCOMPARE(updatedLabel(QDateTime(QDate(2025, 3, 9), QTime(23, 59)), QDateTime(QDate(2025, 3, 10), QTime(0, 1))),
                 QString::fromUtf8("Updated yesterday \u00b7 23:59"));
        // The opposite extreme to the two-minute gap above: 47 hours and 58 minutes apart, yet
        // still only one calendar day.
        QCOMPARE(updatedLabel(QDateTime(QDate(2025, 3, 8), QTime(0, 1)), QDateTime(QDate(2025, 3, 9), QTime(23, 59))),
                 QString::fromUtf8("Updated yesterday \u00b7 00:01"));
    }

    void previewColumns()
    {
        ScanActivityPreview preview;
        preview.resize(200, 300);
        QCOMPARE(preview.columns(), 1);
        // A lower bound instead of an exact number leaves room for the tile size to change.
        preview.resize(360, 300);
        QVERIFY(preview.columns() >= 2);
    }

    // With access the scan starts at once; without it the dialog explains,
    // and "Not now" starts nothing.
    void explanation()
    {
        QTemporaryDir dir;
        QVERIFY(phonesim::writePhoto(dir.path() + QStringLiteral("/a.png"), phonesim::patternPhoto(1)));
        for (const auto mode : {phonesim::AccessMode::Full, phonesim::AccessMode::Denied}) {
            // Messenger, host and container are new for each mode, so the host's call counts start
            // at zero. They are destroyed in reverse order: the page goes before the container
            // attached to it, and the host before this messenger reference.
            auto messenger = engine::createMessenger();
            phonesim::SimulatedPhoneHost host(messenger, {.mediaDir = dir.path(), .access = mode});
            ProviderContainer container({binaryMessengerProvider.overrideWithValue(messenger),
                                         targetPlatformProvider.overrideWithValue(TargetPlatform::Android)});
            QWidget page;
            // `showScanExplanation()` is given only the page, so this attachment is what ties it
            // to the container; it has to come first.
            container.attachTo(&page);
            page.show();
            // The future becomes ready at different points: with access, once the scan has
            // completed; without it, once the dialog has been answered.
            const Future<void> done = showScanExplanation(&page);
            if (mode == phonesim::AccessMode::Full) {
                QTRY_VERIFY(done.isReady());
                QCOMPARE(container.read(scanControllerProvider)->status, ScanStatus::Complete);
                QVERIFY(!page.findChild<ScanExplanationDialog*>());
                // While busy nothing happens.
                host.addFault({.kind = phonesim::Fault::Kind::Delay, .method = "page", .delayMs = 50, .times = 1});
                // The one delayed "page" call holds this scan open for about 50 ms, long enough
                // for the busy state to be seen.
                const Future<void> running = container.notifier(scanControllerProvider)->start();
                QTRY_VERIFY(container.read(scanControllerProvider)->isBusy());
                // Checked without waiting: a call during a running scan has to return a future
                // that is ready at once.
                QVERIFY(showScanExplanation(&page).isReady());
                // The scan must end before `continue` destroys the container and host it runs on.
                QTRY_VERIFY(running.isReady());
                continue;
            }
            ScanExplanationDialog* dialog = nullptr;
            // The assignment sits inside the condition because the macro evaluates it repeatedly
            // until the dialog exists; afterwards `dialog` points to it.
            QTRY_VERIFY((dialog = page.findChild<ScanExplanationDialog*>()) != nullptr);
            QCOMPARE(dialog->continueButton()->text(), QStringLiteral("Continue"));
            QVERIFY(!dialog->detailsLabel()->isVisibleTo(dialog));
            dialog->detailsToggle()->click();
            QVERIFY(dialog->detailsLabel()->isVisibleTo(dialog));
            dialog->notNowButton()->click();
            QTRY_VERIFY(done.isReady());
            // Both counts are read after the future is ready, so a request or scan sent while the
            // dialog was closing would be counted too.
            QCOMPARE(host.callCount(QStringLiteral("requestAccess")), 0);
            QCOMPARE(host.callCount(QStringLiteral("beginScan")), 0);

            // "Change access" asks the host again.
            QTRY_VERIFY(!page.findChild<ScanExplanationDialog*>());
            // The first dialog has to be gone by now, or `findChild()` could return it and the
            // button text would be read from the wrong one.
            const Future<void> manage = showScanExplanation(&page, true);
            QTRY_VERIFY((dialog = page.findChild<ScanExplanationDialog*>()) != nullptr);
            QCOMPARE(dialog->continueButton()->text(), QStringLiteral("Change access"));
            dialog->continueButton()->click();
            QTRY_VERIFY(manage.isReady());
            // The count was 0 after "Not now", so 1 means this click asked exactly once.
            QCOMPARE(host.callCount(QStringLiteral("requestAccess")), 1);
            // The phone still allows nothing: no "Access updated".
            QCOMPARE(container.read(scanControllerProvider)->status, ScanStatus::Denied);
        }
    }
};

// Widgets need a `QApplication`, which this macro creates before it runs the slots. The moc
// include after it is required because the `Q_OBJECT` class is defined in a source file.
QTEST_MAIN(PhoneScanTest)
#include "tst_phone_scan.moc"
