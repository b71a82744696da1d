// The desktop overview: the storage panel (texts, used-space bar, metrics
// and their columns), the four key numbers, "Scan computer", "Open", the
// shell's page factory, the desktop library's numbers and reviews, and
// refreshing the storage reading.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <limits>

#include "app/app/ShellNavigation.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/widgets/ColumnGrid.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/features/desktop_home/presentation/DesktopCleanHub.h"
#include "app/features/desktop_home/presentation/DesktopHomePage.h"
#include "app/features/desktop_home/presentation/DesktopHomeScreen.h"
#include "app/features/desktop_home/presentation/DesktopLibraryOverview.h"
#include "app/features/desktop_home/presentation/HomeMetrics.h"
#include "app/features/desktop_home/presentation/LibraryCategoryCard.h"
#include "app/features/desktop_home/presentation/StorageOverview.h"
#include "app/features/desktop_home/presentation/StorageUsageBar.h"
#include "app/features/desktop_shared/presentation/BuildCacheScanPanel.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"
#include "tests/app/desktop_library_fakes.h"

using namespace bn;

namespace {

// A storage service whose readings the test completes.
class FakeStorageService : public StorageService {
public:
    // Each call appends a fresh promise and returns its future, so a reading stays open until the
    // test calls finish(). The length of pending therefore doubles as a count of the readings
    // asked for, which refreshReadsStorageAgain relies on.
    Future<StorageSnapshot> readStorage() override
    {
        pending.emplace_back();
        return pending.back().future();
    }
    // Completes the newest promise and leaves older ones untouched. At least one readStorage()
    // must have come first, because back() on an empty vector is undefined.
    void finish(Result<StorageSnapshot> result) { pending.back().complete(std::move(result)); }
    std::vector<Promise<StorageSnapshot>> pending;
};

// Builds a snapshot through the same create() that can refuse bad numbers. The assertion is gone
// in builds without debug checks, so callers must pass values that create() accepts. The free
// argument is separate from available: the gap between the two is what the panel calls reserved.
StorageSnapshot snapshot(std::optional<qint64> capacity, std::optional<qint64> available,
                         QString label = StorageSnapshot::defaultLabel(), std::optional<qint64> free = std::nullopt)
{
    auto made = StorageSnapshot::create(capacity, available, std::nullopt, std::move(label), free);
    Q_ASSERT(made);
    return made.value();
}

// The two byte totals stay separate because the "Cleaned up" metric adds them: 1'500'000 trashed
// and 500'000 removed show as "2.0 MB". The item counts are fixed at 1, as no test here compares
// them.
LocalData dataWithTotals(qint64 trashedBytes, qint64 removedBytes)
{
    LocalData data = LocalData::defaults();
    data.cleanup.trashedBytes = trashedBytes;
    data.cleanup.trashedItems = 1;
    data.cleanup.removedBytes = removedBytes;
    data.cleanup.removedItems = 1;
    return data;
}

// Finds a metric by its caption. An unknown caption gives "<missing>", so a renamed metric fails
// as a readable text difference instead of a null dereference.
QString metricValue(StorageOverview* overview, const char* label)
{
    QLabel* value = overview->metricGrid()->valueLabel(QString::fromUtf8(label));
    return value ? value->text() : QStringLiteral("<missing>");
}

}  // namespace

// Test table columns carry their values in QVariant, which needs a registered type. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace
// above.
Q_DECLARE_METATYPE(std::optional<qint64>)

class DesktopHomeTest : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeStorageService> storage;
    // Declared after storage, so it is destroyed first even if cleanup() did not run.
    std::unique_ptr<ProviderContainer> container;

    // The test keeps the same storage object that the container hands out, so it can complete
    // exactly the readings a screen has started. A second call replaces the container, so a screen
    // built on the earlier one must be destroyed before that call.
    void makeContainer(LocalData initial)
    {
        storage = std::make_shared<FakeStorageService>();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            storageServiceProvider.overrideWithValue(storage),
            initialLocalDataProvider.overrideWithValue(std::move(initial)),
        });
    }
    // The window is shown at a width that gives the metric grid its four columns, which
    // metricsBeforeAnyScan checks. The screen takes its own copy of the actions, so a test can
    // change its local set afterwards and build another screen from it.
    std::unique_ptr<DesktopHomeScreen> makeScreen(DesktopHomeScreen::Actions actions = {})
    {
        auto screen = std::make_unique<DesktopHomeScreen>(*container, std::move(actions));
        screen->resize(1000, 900);
        screen->show();
        return screen;
    }

private Q_SLOTS:
    // Runs once before the first test, so widgets are created with the theme in place and their
    // colours can be compared with AppTheme::colors().
    void initTestCase() { AppTheme::build().apply(*qApp); }
    // Runs after every test function and table row. Screens are locals of the tests, so they are
    // already gone when the container they were built on is dropped here.
    void cleanup()
    {
        container.reset();
        storage.reset();
    }

    // The rows assume a capacity of 1000, so used space is 1000 minus available. Segment i of n is
    // filled when i/n is below the used share: with 500 available the share is 0.5, which fills 28
    // of 56 segments, or 14 of 28. The widths 419 and 420 sit on either side of the change from 28
    // to 56 segments.
    void usageBarSegments_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<std::optional<qint64>>("available");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("filled");  // segments 0..filled-1 are filled
        QTest::addColumn<QString>("spoken");
        QTest::newRow("half, wide") << 800 << std::optional<qint64>(500) << 56 << 28 << "50 percent used";
        QTest::newRow("half, narrow") << 419 << std::optional<qint64>(500) << 28 << 14 << "50 percent used";
        QTest::newRow("420 is wide") << 420 << std::optional<qint64>(500) << 56 << 28 << "50 percent used";
        // 12.5 percent: the half rounds away from zero; 7 of 56 have i/n < 0.125.
        QTest::newRow("half percent rounds up") << 800 << std::optional<qint64>(875) << 56 << 7 << "13 percent used";
        QTest::newRow("full") << 800 << std::optional<qint64>(0) << 56 << 56 << "100 percent used";
        // Nothing is filled here or in the next row, but the spoken text must differ: an empty
        // disk is a real reading of 0 percent, while a missing value is no reading at all.
        QTest::newRow("empty disk") << 800 << std::optional<qint64>(1000) << 56 << 0 << "0 percent used";
        QTest::newRow("not measured") << 800 << std::optional<qint64>() << 56 << 0 << "Storage not measured";
    }
    void usageBarSegments()
    {
        QFETCH(int, width);
        QFETCH(std::optional<qint64>, available);
        QFETCH(int, segments);
        QFETCH(int, filled);
        QFETCH(QString, spoken);

        StorageOverview overview;
        // A row without a value takes a default snapshot, where the capacity is missing too.
        // Capacity without available space is covered by panelTexts instead.
        overview.setSnapshot(available ? snapshot(1000, available) : StorageSnapshot());
        overview.resize(width, 400);
        // The segment count follows the width, so the overview is resized and shown before the bar
        // is asked for it.
        overview.show();
        StorageUsageBar* bar = overview.usageBar();
        QCOMPARE(bar->segmentCount(), segments);
        for (int i = 0; i < segments; ++i)
            QVERIFY2(bar->isSegmentFilled(i) == (i < filled), qPrintable(QString::number(i)));
        QCOMPARE(bar->accessibleName(), spoken);
        // The colours fade to their targets.
        const auto& colors = AppTheme::colors();
        // The macro runs this lambda again until it returns true or the time is up. The filled
        // flags above are right at once, but a colour read in the middle of the fade would match
        // neither target.
        QTRY_VERIFY([&] {
            for (int i = 0; i < segments; ++i) {
                if (bar->segmentColor(i) != (i < filled ? colors.primary : colors.surfaceContainerLow))
                    return false;
            }
            return true;
        }());
    }

    void zeroCapacityIsNotMeasured()
    {
        StorageOverview overview;
        // With a capacity of 0 there is no used share to work out, so the bar reports no
        // measurement. The text label needs just the difference, 0 - 0, and still says "0 B used".
        overview.setSnapshot(snapshot(0, 0));
        QCOMPARE(overview.usageBar()->accessibleName(), QStringLiteral("Storage not measured"));
        QVERIFY(!overview.usageBar()->isSegmentFilled(0));
        QCOMPARE(overview.usedLabel()->text(), QStringLiteral("0 B used"));
    }

    // Loading is a column of its own because it may change the status line and nothing else:
    // "measured" and "re-reading keeps the numbers" use the same snapshot and differ in that one
    // text.
    void panelTexts_data()
    {
        QTest::addColumn<StorageSnapshot>("shown");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("total");  // empty: hidden
        const QString dash(QChar(0x2014));
        QTest::newRow("not measured") << StorageSnapshot() << false << "Computer storage" << dash << "Not measured"
                                      << "Storage unavailable"
                                      << "";
        QTest::newRow("reading") << StorageSnapshot() << true << "Computer storage" << dash
                                 << QStringLiteral("Reading storage\u2026") << "Storage unavailable"
                                 << "";
        QTest::newRow("measured") << snapshot(500'000'000'000, 125'000'000'000) << false << "Computer storage"
                                  << "125.0 GB"
                                  << "Available space"
                                  << "375.0 GB used"
                                  << "500.0 GB total";
        QTest::newRow("re-reading keeps the numbers")
            << snapshot(500'000'000'000, 125'000'000'000) << true << "Computer storage"
            << "125.0 GB" << QStringLiteral("Reading storage\u2026") << "375.0 GB used"
            << "500.0 GB total";
        // Sizes are decimal: 1'000 bytes read as "1.0 KB", not as a fraction of 1024.
        QTest::newRow("own label") << snapshot(2'000, 1'000, QStringLiteral("Data volume")) << false << "Data volume"
                                   << "1.0 KB"
                                   << "Available space"
                                   << "1.0 KB used"
                                   << "2.0 KB total";
        // Free and available space differ here. Used is capacity minus free, 270 - 204 = 66 GB,
        // and reserved is free minus available, 204 - 36 = 168 GB. Taking capacity minus available
        // would wrongly report 234 GB as used.
        QTest::newRow("space kept back for the system")
            << snapshot(270'000'000'000, 36'000'000'000, StorageSnapshot::defaultLabel(), 204'000'000'000) << false
            << "Computer storage"
            << "36.0 GB"
            << "Available space" << QStringLiteral("66.0 GB used \u00B7 168.0 GB reserved") << "270.0 GB total";
        // A capacity alone still gives the total, but used space cannot be derived from it, so the
        // other texts stay those of an unmeasured disk.
        QTest::newRow("capacity only") << snapshot(2'000, std::nullopt) << false << "Computer storage" << dash
                                       << "Not measured"
                                       << "Storage unavailable"
                                       << "2.0 KB total";
    }
    void panelTexts()
    {
        QFETCH(StorageSnapshot, shown);
        QFETCH(bool, loading);
        StorageOverview overview;
        overview.setSnapshot(shown);
        overview.setLoading(loading);
        // QTEST compares with the column of that name in the current row, so those columns need no
        // QFETCH of their own.
        QTEST(overview.titleLabel()->text(), "title");
        QTEST(overview.availableLabel()->text(), "available");
        QTEST(overview.statusLabel()->text(), "status");
        QTEST(overview.usedLabel()->text(), "used");
        QFETCH(QString, total);
        // The overview is never shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the label would appear if the overview did.
        QCOMPARE(overview.totalLabel()->isVisibleTo(&overview), !total.isEmpty());
        if (!total.isEmpty())
            QCOMPARE(overview.totalLabel()->text(), total);
        QCOMPARE(overview.refreshButton()->toolTip(), QStringLiteral("Refresh storage"));
        // Every text fits the panel of a 420-wide window.
        QVERIFY2(overview.minimumSizeHint().width() <= 320,
                 qPrintable(QString::number(overview.minimumSizeHint().width())));
    }

    // Each pair of rows straddles a limit: four columns from 680, two from 360 to 679, one below
    // 360.
    void metricColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("680") << 680 << 4;
        QTest::newRow("679") << 679 << 2;
        QTest::newRow("360") << 360 << 2;
        QTest::newRow("359") << 359 << 1;
    }
    void metricColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        StorageMetricGrid grid;
        grid.setMetrics({{"Files scanned", "1"}, {"Applications", "2"}, {"Cleaned up", "0 B"}, {"Last scan", "May 1"}});
        grid.resize(width, 200);
        grid.show();
        QCOMPARE(grid.columnCount(), columns);
        // With four columns the last metric closes the row and lines up with the right edge of the
        // panel. In two columns or one it starts at the leading edge like the others, and
        // "Applications" must do so at every width.
        const bool toEnd = columns == 4;
        QCOMPARE(bool(grid.valueLabel("Last scan")->alignment() & Qt::AlignTrailing), toEnd);
        QCOMPARE(bool(grid.captionLabel("Last scan")->alignment() & Qt::AlignTrailing), toEnd);
        QVERIFY(!(grid.valueLabel("Applications")->alignment() & Qt::AlignTrailing));
        // Equal shares: (width - gaps) / columns.
        const int share = (width - StorageMetricGrid::kGap * (columns - 1)) / columns;
        // The label's parent is the box that fills the column, so its width is the column width.
        // The integer division above drops a remainder, hence the tolerance of one pixel.
        const int got = grid.valueLabel("Files scanned")->parentWidget()->width();
        QVERIFY2(qAbs(got - share) <= 1, qPrintable(QStringLiteral("%1 != %2").arg(got).arg(share)));
    }

    // The first frame of a new window places the metrics side by side, in
    // the narrow window two by two, never on top of each other.
    void metricsDoNotOverlapInTheFirstFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("420") << 420;
    }
    void metricsDoNotOverlapInTheFirstFrame()
    {
        QFETCH(int, width);
        makeContainer(dataWithTotals(1'500'000, 500'000));
        auto screen = std::make_unique<DesktopHomeScreen>(*container, DesktopHomeScreen::Actions{});
        StorageMetricGrid* grid = screen->storageOverview()->metricGrid();
        std::vector<QRect> painted;
        // Records the geometry at the moment of the first paint. Looking after the window has
        // settled would miss a frame in which the boxes were still stacked on each other.
        struct FirstPaint : QObject {
            std::function<void()> onPaint;
            bool eventFilter(QObject*, QEvent* event) override
            {
                // The callback is taken out before it runs, so later paints add nothing to the
                // list. Returning false lets the grid go on to handle the event normally.
                if (event->type() == QEvent::Paint && onPaint)
                    std::exchange(onPaint, nullptr)();
                return false;
            }
        } firstPaint;
        // Positions are mapped to the grid, because boxes with different parents could otherwise
        // report coordinates that cannot be compared.
        firstPaint.onPaint = [&] {
            for (QWidget* box : grid->findChildren<QWidget*>(QStringLiteral("metric")))
                painted.push_back(QRect(box->mapTo(grid, QPoint()), box->size()));
        };
        // Installed before the window is shown. Any later and the first paint could already be
        // over, and the list would hold a settled frame.
        grid->installEventFilter(&firstPaint);
        screen->resize(width, 800);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_COMPARE(painted.size(), std::size_t(4));
        // Empty boxes are refused first: an empty rectangle intersects nothing, so metrics without
        // a size would pass the overlap check unnoticed.
        for (std::size_t i = 0; i < painted.size(); ++i) {
            QVERIFY2(!painted[i].isEmpty(), qPrintable(QStringLiteral("metric %1 has no size").arg(i)));
            for (std::size_t j = i + 1; j < painted.size(); ++j)
                QVERIFY2(!painted[i].intersects(painted[j]),
                         qPrintable(QStringLiteral("metrics %1 and %2 overlap").arg(i).arg(j)));
        }
        grid->removeEventFilter(&firstPaint);
    }

    void metricsBeforeAnyScan()
    {
        makeContainer(dataWithTotals(1'500'000, 500'000));
        auto screen = makeScreen();
        StorageOverview* overview = screen->storageOverview();
        const QString dash(QChar(0x2014));
        // File and application counts come from a library scan, so they are dashes here. "Cleaned
        // up" comes from the local data and has a value before any scan.
        QCOMPARE(metricValue(overview, "Files scanned"), dash);
        QCOMPARE(metricValue(overview, "Applications"), dash);
        QCOMPARE(metricValue(overview, "Cleaned up"), QStringLiteral("2.0 MB"));
        QCOMPARE(metricValue(overview, "Last scan"), QStringLiteral("Not scanned"));

        QLabel* cleaned = overview->metricGrid()->valueLabel("Cleaned up");
        QCOMPARE(cleaned->toolTip(), cleanedUpExplanation());
        QCOMPARE(cleaned->palette().color(QPalette::WindowText), AppTheme::colors().primary);
        // A metric without an explanation of its own uses its caption as the tooltip.
        QCOMPARE(overview->metricGrid()->valueLabel("Files scanned")->toolTip(), QStringLiteral("Files scanned"));
        QCOMPARE(overview->metricGrid()->columnCount(), 4);

        // While the saved scan is being read, nothing is said of it yet.
        HomeLibrarySummary reading;
        // A dash means not known yet, whereas "Not scanned" is a statement about the library.
        // Showing the latter during the read would be wrong whenever a saved scan turns up.
        reading.reading = true;
        screen->setLibrarySummary(reading);
        QCOMPARE(metricValue(overview, "Last scan"), dash);

        // A scan reported through the library seam.
        HomeLibrarySummary library;
        library.files = 1200;
        library.applications = 34;
        // Noon keeps the calendar day clear of midnight, and the metric shows the day without the
        // time.
        library.scannedAt = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
        screen->setLibrarySummary(library);
        QCOMPARE(metricValue(overview, "Files scanned"), QStringLiteral("1200"));
        QCOMPARE(metricValue(overview, "Applications"), QStringLiteral("34"));
        QCOMPARE(metricValue(overview, "Last scan"), QStringLiteral("May 1"));
    }

    void cleanedUpUnavailableWithoutLocalData()
    {
        makeContainer(LocalData::startupFallback());
        auto screen = makeScreen();
        // The fallback data holds no trustworthy totals, so the metric must not claim "0 B".
        QCOMPARE(metricValue(screen->storageOverview(), "Cleaned up"), QStringLiteral("Unavailable"));
        QVERIFY(!screen->localDataNotice()->isHidden());
        QCOMPARE(screen->localDataNotice()->text(), localDataUnavailableText());
    }

    // An unreadable state file: the notice under the storage panel says which
    // file, that it was kept, and what to do; a readable one shows no notice.
    void unreadableStateFileIsNamedUnderTheStoragePanel()
    {
        Error unreadable = Error::format(QStringLiteral("The local state file is not valid JSON"));
        // The path travels in the error, and the notice quotes it from there. The other fallback
        // test passes no error and expects the general text.
        unreadable.file = QStringLiteral("/home/u/.local/share/BrightNook/local-state.json");
        makeContainer(LocalData::startupFallback(unreadable));
        auto screen = makeScreen();
        QCOMPARE(metricValue(screen->storageOverview(), "Cleaned up"), QStringLiteral("Unavailable"));
        QVERIFY(!screen->localDataNotice()->isHidden());
        QVERIFY(screen->localDataNotice()->text().startsWith(
            QStringLiteral("The saved data file /home/u/.local/share/BrightNook/local-state.json could not be read")));
        QVERIFY(screen->localDataNotice()->text().contains(QStringLiteral("kept unchanged")));
        auto* column = screen->page()->columnLayout();
        // Comparing layout positions checks that the notice directly follows the storage panel,
        // not merely that it exists somewhere on the page.
        QCOMPARE(column->indexOf(screen->localDataNotice()), column->indexOf(screen->storageOverview()) + 1);

        // The screen was built on the container that the next call replaces, so it has to go
        // first.
        screen.reset();
        makeContainer(LocalData::defaults());
        auto fine = makeScreen();
        QVERIFY(fine->localDataNotice()->isHidden());
    }

    void cleanedUpSumDoesNotOverflow()
    {
        const qint64 max = std::numeric_limits<qint64>::max();
        // Adding two maximum values would overflow a signed 64-bit integer, so the sum is expected
        // to stop at the maximum. The last check is needed because the comparison before it would
        // also pass if both sides fell back to the text for no size.
        const auto metrics = homeMetrics({}, dataWithTotals(max, max));
        QCOMPARE(metrics[2].label, QStringLiteral("Cleaned up"));
        QCOMPARE(metrics[2].value, formatStorageBytes(max));
        QVERIFY(metrics[2].value != noSizeText());
    }

    void scanAndOpenActions()
    {
        makeContainer(LocalData::defaults());
        QStringList calls;
        DesktopHomeScreen::Actions actions;
        actions.onOpenBuildCaches = [&] { calls << "open"; };
        actions.onScanBuildCaches = [&] { calls << "scan"; };
        // Neither button clicked below leads here. The exact list of calls therefore also shows
        // that "clean" is not triggered by mistake.
        actions.onOpenClean = [&] { calls << "clean"; };
        auto screen = makeScreen(actions);
        QCOMPARE(screen->header()->titleLabel()->text(), QStringLiteral("Storage overview"));
        QCOMPARE(screen->scanButton()->text(), QStringLiteral("Scan computer"));
        QVERIFY(screen->scanButton()->isEnabled());
        screen->scanButton()->click();
        screen->openBuildCachesButton()->click();
        QCOMPARE(calls, QStringList({"scan", "open"}));

        // A busy library disables the scan.
        HomeLibrarySummary busy;
        busy.busy = true;
        screen->setLibrarySummary(busy);
        QVERIFY(!screen->scanButton()->isEnabled());
        // A default summary is not busy, so setting it must bring the button back; being disabled
        // is not a lasting state.
        screen->setLibrarySummary({});
        QVERIFY(screen->scanButton()->isEnabled());

        // Without a scan action the button opens the build caches.
        calls.clear();
        // The first screen keeps its own copy of the actions. An empty function is a supported
        // choice and makes the scan button fall back to onOpenBuildCaches.
        actions.onScanBuildCaches = nullptr;
        auto plain = makeScreen(actions);
        plain->scanButton()->click();
        QCOMPARE(calls, QStringList({"open"}));
    }

    // Drives the page through the shell's actions instead of handmade ones. Scanning runs the
    // shell's scan callback and selects nothing, opening the build caches selects index 2, and
    // onOpenClean selects index 1, so the indices arrive in the order 2, 1.
    void shellFactoryWiresDestinations()
    {
        makeContainer(LocalData::defaults());
        QList<int> selected;
        int scans = 0;
        NavigationActions shell = shellNavigation([&](int index) { selected << index; }, [&] { ++scans; });
        std::unique_ptr<QWidget> page(desktopHomePageFactory(*container)(shell, nullptr));
        auto* screen = qobject_cast<DesktopHomeScreen*>(page.get());
        QVERIFY(screen);
        screen->scanButton()->click();
        screen->openBuildCachesButton()->click();
        screen->actions().onOpenClean();
        QCOMPARE(scans, 1);
        QCOMPARE(selected, QList<int>({2, 1}));
    }

    // The numbers and the library cards follow the library controller: "—"
    // before a scan, "Compare" until duplicates were compared, disabled cards
    // and the stop panel while it works.
    void libraryCardsAndNumbersComeFromTheLibrary()
    {
        auto gateway = std::make_shared<bntest::FakeLibraryGateway>();
        // The app flag decides how the entry is counted. Of the four entries in the scan below,
        // this one is an application, and the remaining three make up the file count.
        const auto app = bntest::changed(bntest::libraryEntry("Tool.app", 50), [](auto& e) { e.app = true; });
        // The one entry big enough for the "large" card, which is why that card shows "1".
        const auto big = bntest::libraryEntry("movie.mkv", 200LL * 1024 * 1024);
        gateway->setup.scan =
            bntest::libraryScan({bntest::libraryEntry("a", 1), bntest::libraryEntry("b", 2), big, app});
        gateway->setup.locations = {bntest::location("g1", "/home/ada", "developer")};
        storage = std::make_shared<FakeStorageService>();
        // Built by hand because makeContainer() does not replace the library gateway.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            storageServiceProvider.overrideWithValue(storage),
            desktopLibraryGatewayProvider.overrideWithValue(gateway),
        });
        QStringList reviews;
        QList<int> selected;
        NavigationActions shell = shellNavigation([&](int index) { selected << index; }, [] {},
                                                  [&](const QString& review) { reviews << review; });
        std::unique_ptr<QWidget> page(desktopHomePageFactory(*container)(shell, nullptr));
        auto* screen = qobject_cast<DesktopHomeScreen*>(page.get());
        QVERIFY(screen);
        DesktopLibraryOverview* overview = screen->libraryOverview();
        // Reads the labels anew on every call, so the same lambda serves before and after the
        // library has loaded.
        auto counts = [&] {
            QStringList out;
            for (int i = 0; i < 4; ++i)
                out << overview->card(i)->countLabel()->text();
            return out;
        };
        QVERIFY(!screen->librarySummary().files);
        QCOMPARE(counts(), QStringList(4, noSizeText()));

        auto* controller = container->notifier(desktopLibraryControllerProvider).get();
        // The result arrives through the event loop, so the first check after it retries. Once the
        // summary is in, the cards are expected to be current as well.
        controller->load();
        QTRY_COMPARE(screen->librarySummary().files, std::optional<qint64>(3));
        QCOMPARE(screen->librarySummary().applications, std::optional<qint64>(1));
        QCOMPARE(counts().at(0), QStringLiteral("Compare"));
        QCOMPARE(counts().at(1), QStringLiteral("1"));
        QCOMPARE(counts().at(3), QStringLiteral("1"));
        // Calls clicked() directly, which tests the wiring from card to review name and fixes the
        // card order: duplicates, large, inactive, apps.
        for (int i = 0; i < 4; ++i)
            overview->card(i)->clicked();
        QCOMPARE(reviews, QStringList({"duplicates", "large", "inactive", "apps"}));
        overview->viewAllButton()->click();
        QCOMPARE(selected, QList<int>({1}));

        // A scan in progress: no card opens, "Scan computer" is off, and the
        // panel's stop button stops the scan.
        gateway->holdScan = true;
        gateway->walk = bntest::libraryScan({bntest::libraryEntry("a", 1), bntest::libraryEntry("a2", 1)},
                                            {{bntest::docPath("a"), bntest::docPath("a2")}}, true);
        controller->scan();
        QTRY_VERIFY(screen->librarySummary().busy);
        QVERIFY(!screen->scanButton()->isEnabled());
        QVERIFY(!overview->card(0)->isEnabled());
        // A real mouse event is used here, since calling clicked() would bypass the disabled
        // state. The four reviews recorded earlier must remain the whole list.
        QTest::mouseClick(overview->card(1), Qt::LeftButton);
        QCOMPARE(reviews.size(), 4);
        QVERIFY(!overview->scanPanel()->isHidden());
        QCOMPARE(overview->scanPanel()->stopButton()->text(), QStringLiteral("Stop scan"));
        overview->scanPanel()->stopButton()->click();
        // The button has to reach the gateway as a single cancel. The scan still counts as running
        // until release() lets it end, and then the cards and the panel must return to rest.
        QCOMPARE(gateway->cancels, 1);
        gateway->release();
        QTRY_VERIFY(!screen->librarySummary().busy);
        QVERIFY(overview->scanPanel()->isHidden());
        QVERIFY(overview->card(0)->isEnabled());
    }

    // A compared scan shows its duplicate count; the hub shows the same cards
    // without "View all" and leads to the build caches and the other tools.
    void cleanHubCardsAndTools()
    {
        auto gateway = std::make_shared<bntest::FakeLibraryGateway>();
        // The two entries are duplicates of each other and form one group. The card shows "1" for
        // the pair, not 2.
        gateway->setup.scan = bntest::libraryScan({bntest::libraryEntry("a", 1), bntest::libraryEntry("a2", 1)},
                                                  {{bntest::docPath("a"), bntest::docPath("a2")}}, true);
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            desktopLibraryGatewayProvider.overrideWithValue(gateway),
        });
        QStringList calls;
        DesktopCleanHub::Actions actions;
        actions.onOpenReview = [&](const QString& review) { calls << review; };
        actions.onBuildCaches = [&] { calls << "build caches"; };
        QWidget* toolsContext = nullptr;
        // The hub passes a widget along with this call, and the test keeps it to check that it is
        // the hub itself.
        actions.onOtherTools = [&](QWidget* context) {
            toolsContext = context;
            calls << "other tools";
        };
        DesktopCleanHub hub(*container, actions);
        // The hub already exists when the library loads, so its cards have to follow the
        // controller rather than read it once when built.
        container->notifier(desktopLibraryControllerProvider)->load();
        QTRY_COMPARE(hub.libraryOverview()->card(0)->countLabel()->text(), QStringLiteral("1"));
        QVERIFY(!hub.libraryOverview()->viewAllButton());
        // Return on a focused card must work like a click; the two rows below are tried with the
        // mouse.
        QTest::keyClick(hub.libraryOverview()->card(3), Qt::Key_Return);
        QTest::mouseClick(hub.buildCachesRow(), Qt::LeftButton);
        QTest::mouseClick(hub.otherToolsRow(), Qt::LeftButton);
        QCOMPARE(calls, QStringList({"apps", "build caches", "other tools"}));
        QCOMPARE(toolsContext, static_cast<QWidget*>(&hub));
    }

    // Behind another page the cards are not redrawn; shown again, they show
    // the library as it is then.
    void coveredOverviewCatchesUpWhenShown()
    {
        auto gateway = std::make_shared<bntest::FakeLibraryGateway>();
        gateway->setup.scan = bntest::libraryScan({bntest::libraryEntry("a", 1), bntest::libraryEntry("a2", 1)},
                                                  {{bntest::docPath("a"), bntest::docPath("a2")}}, true);
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            desktopLibraryGatewayProvider.overrideWithValue(gateway),
        });
        QStackedWidget window;
        // The stacked widget takes ownership of both pages when they are added, so neither is
        // deleted here.
        auto* overview = new DesktopLibraryOverview(*container, {});
        auto* review = new QWidget;
        window.addWidget(overview);
        window.addWidget(review);
        window.resize(1000, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The overview must be hidden before the load starts, otherwise it would simply redraw as
        // usual.
        window.setCurrentWidget(review);
        container->notifier(desktopLibraryControllerProvider)->load();
        // Waits on the controller, not on a card, because the card is expected to stay unchanged.
        // The extra event rounds then give an unwanted redraw the chance to show itself.
        QTRY_VERIFY(container->read(desktopLibraryControllerProvider)->scan);
        bntest::drainEvents(3);
        QCOMPARE(overview->card(0)->countLabel()->text(), noSizeText());
        window.setCurrentWidget(overview);
        // There is no retry here: the cards must be up to date as soon as the page is switched,
        // without a moment of old numbers.
        QCOMPARE(overview->card(0)->countLabel()->text(), QStringLiteral("1"));
    }

    // Before the saved library is asked for, while it is read and once it is in.
    void overviewBeforeWhileAndAfterTheSavedLibraryLoads()
    {
        auto gateway = std::make_shared<bntest::FakeLibraryGateway>();
        // Holds the load open so that the state between asking and receiving can be checked.
        gateway->holdLoad = true;
        gateway->setup.scan = bntest::libraryScan({bntest::libraryEntry("a", 1), bntest::libraryEntry("a2", 1)},
                                                  {{bntest::docPath("a"), bntest::docPath("a2")}}, true);
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            desktopLibraryGatewayProvider.overrideWithValue(gateway),
        });
        DesktopLibraryOverview overview(*container, {});
        auto cards = [&] {
            QStringList out;
            // Count and enabled state are joined in one string, so a single comparison covers both
            // for all four cards.
            for (int i = 0; i < 4; ++i)
                out << overview.card(i)->countLabel()->text() + (overview.card(i)->isEnabled() ? "" : " (off)");
            return out;
        };
        QCOMPARE(cards(), QStringList(4, noSizeText()));
        QVERIFY(overview.scanPanel()->isHidden());

        container->notifier(desktopLibraryControllerProvider)->load();
        // Once the gateway has been asked, the cards and the panel must already be in their
        // reading state; the checks that follow do not wait.
        QTRY_COMPARE(gateway->loads, 1);
        QCOMPARE(cards(), QStringList(4, noSizeText() + " (off)"));
        QVERIFY(!overview.scanPanel()->isHidden());
        QCOMPARE(overview.scanPanel()->titleLabel()->text(), QStringLiteral("Reading saved files"));
        QVERIFY2(overview.scanPanel()->stopButton()->isHidden(), "reading cannot be stopped");

        gateway->release();
        QTRY_COMPARE(cards().at(0), QStringLiteral("1"));
        // With a scan loaded, finding nothing large is a result, so the card says "0" instead of
        // the dash it had before.
        QCOMPARE(cards().at(1), QStringLiteral("0"));
        QVERIFY(overview.scanPanel()->isHidden());
    }

    // New paths take the panel's rows as they are; a shorter list drops the rest.
    void scanPanelUpdatesItsRowsInPlace()
    {
        BuildCacheScanPanel panel;
        panel.resize(600, 300);
        panel.show();
        // Applies a model and returns the path labels found right afterwards. No events are
        // processed in between, so the rows must be changed and removed immediately, not in a
        // later pass.
        auto show = [&](const QStringList& paths) {
            BuildCacheScanPanelModel model;
            model.title = QStringLiteral("Scanning files & applications");
            model.activity = ScanActivity{QStringLiteral("s"), paths, 1};
            panel.setModel(model);
            return panel.findChildren<QLabel*>(QStringLiteral("scan-panel-path"));
        };
        const auto first = show({QStringLiteral("/home/ada/a.txt"), QStringLiteral("/home/ada/b.txt")});
        QCOMPARE(first.size(), 2);
        // QPointer turns null when its label is deleted. It can therefore tell a reused row from a
        // new one with the same text, and later prove that the dropped row is gone.
        const QPointer<QLabel> newest = first[0], older = first[1];
        const auto next = show({QStringLiteral("/home/ada/c.txt"), QStringLiteral("/home/ada/a.txt")});
        QVERIFY(newest && older);
        // Comparing the pointers shows that both labels were kept. The path a.txt moves from the
        // first row to the second by changing texts, not by moving widgets.
        QCOMPARE(next, first);
        QCOMPARE(next[0]->text(), QStringLiteral("c.txt"));
        QCOMPARE(next[0]->toolTip(), QStringLiteral("/home/ada/c.txt"));
        QCOMPARE(next[1]->text(), QStringLiteral("a.txt"));
        const auto last = show({QStringLiteral("/srv/d.txt")});
        QCOMPARE(last.size(), 1);
        QVERIFY(newest && !older);
        QCOMPARE(last[0], newest.data());
        // A path is split for display: the row shows the file name, its tooltip the whole path,
        // and this label the folder, "/srv" for "/srv/d.txt".
        QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("scan-panel-parent"))->text(), QStringLiteral("/srv"));
    }

    void cardColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Widths on either side of both limits: four columns from 860, two from 440, one below.
        // Rows are named after their width.
        for (auto [w, c] : {std::pair{860, 4}, {859, 2}, {440, 2}, {439, 1}})
            QTest::addRow("%d", w) << w << c;
    }
    void cardColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        makeContainer(LocalData::defaults());
        DesktopLibraryOverview overview(*container, {});
        overview.resize(width, 400);
        overview.show();
        QTRY_COMPARE(overview.grid()->columnCount(), columns);
        // The gaps are taken off before dividing, and there is one fewer of them than columns. One
        // pixel of difference is allowed for the dropped remainder.
        const int each = (width - (columns - 1) * kLibraryCardGap) / columns;
        QVERIFY(qAbs(overview.card(0)->width() - each) <= 1);
    }

    void refreshReadsStorageAgain()
    {
        makeContainer(LocalData::defaults());
        auto screen = makeScreen();
        StorageOverview* overview = screen->storageOverview();
        // Building the screen starts a reading by itself, before anyone presses the refresh
        // button.
        QCOMPARE(storage->pending.size(), std::size_t(1));
        QCOMPARE(overview->statusLabel()->text(), QStringLiteral("Reading storage\u2026"));
        // The result reaches the labels during this call, so the next check does not wait.
        storage->finish(snapshot(500'000'000'000, 125'000'000'000));
        QCOMPARE(overview->statusLabel()->text(), QStringLiteral("Available space"));

        // While the new reading runs the previous numbers stay.
        overview->refreshButton()->click();
        QCOMPARE(storage->pending.size(), std::size_t(2));
        QCOMPARE(overview->statusLabel()->text(), QStringLiteral("Reading storage\u2026"));
        QCOMPARE(overview->availableLabel()->text(), QStringLiteral("125.0 GB"));
        // The newest promise is the second reading. 250 GB available of 500 GB leaves half in use,
        // which the bar must announce along with the changed text.
        storage->finish(snapshot(500'000'000'000, 250'000'000'000));
        QCOMPARE(overview->availableLabel()->text(), QStringLiteral("250.0 GB"));
        QCOMPARE(overview->usageBar()->accessibleName(), QStringLiteral("50 percent used"));

        // A failed reading shows no numbers rather than the old ones.
        overview->refreshButton()->click();
        storage->finish(Error::host("unavailable", "Storage is unavailable."));
        QCOMPARE(overview->availableLabel()->text(), noSizeText());
        QCOMPARE(overview->statusLabel()->text(), QStringLiteral("Not measured"));
        QCOMPARE(overview->usedLabel()->text(), QStringLiteral("Storage unavailable"));
    }
};

// The test class with Q_OBJECT is defined in this source file, so its generated meta-object code
// has to be included after it.
QTEST_MAIN(DesktopHomeTest)
#include "tst_desktop_home.moc"
