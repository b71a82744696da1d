// Opening the library reviews over a large scan, the way the window does:
// the app-wide library controller holds a scan of FILES entries with GROUPS
// duplicate groups (loaded from a gateway that answers at once), and each
// review page is created over the overview. For each review it prints, as
// one JSON line, the time until its list shows rows and the longest stall
// of the event loop from the moment the page is asked for until the list
// has shown and settled (a 1 ms timer measures the gaps), then how long one
// tick in the list takes to show.
//
//   bench-library-review [FILES] [GROUPS]       (default: 100000 10000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/core/widgets/CardRowModel.h"
#include "app/features/desktop_home/presentation/DesktopLibraryOverview.h"
#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/features/file_library/presentation/DesktopLibraryScreen.h"
#include "app/features/file_library/presentation/LibraryReviewPage.h"
#include "protocol/Location.h"

namespace {

QDateTime pinnedNow() { return QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC); }

// A library of `files` entries: `groups` duplicate groups of two or three
// copies, every 50th file large, a third not opened for a year, and 200
// applications.
bn::ScanPtr makeScan(int files, int groups)
{
    std::vector<bn::EntryPtr> entries;
    entries.reserve(std::size_t(files));
    const QDateTime old = pinnedNow().addDays(-400);
    const QDateTime recent = pinnedNow().addDays(-2);
    for (int i = 0; i < files; ++i) {
        auto e = std::make_shared<bn::DesktopFileEntry>();
        const bool app = i >= files - 200;
        e->root = "/home/ada";
        e->name = app ? "Tool " + std::to_string(i) + ".app" : "document-" + std::to_string(i) + ".txt";
        e->path = "/home/ada/" + std::string(app ? "Applications/" : "Documents/project-")
                  + (app ? "" : std::to_string(i % 400) + "/") + e->name;
        e->bytes = i % 50 == 0 ? 200 * 1024 * 1024 + i : 1000 + i % 5000;
        e->identity = "65024:" + std::to_string(i) + ":1";
        e->stamp = e->identity;
        e->fileId = "65024:" + std::to_string(i);
        e->created = e->modified = i % 3 == 0 ? old : recent;
        if (i % 7 != 0)
            e->opened = i % 3 == 0 ? old : recent;
        e->app = app;
        e->canTrash = true;
        e->complete = true;
        e->area = i % 10 == 0 ? "downloads" : "files";
        entries.push_back(std::move(e));
    }
    std::vector<bn::DuplicateGroup> duplicateGroups;
    int next = 0;
    for (int g = 0; g < groups && next + 3 < files - 200; ++g) {
        bn::DuplicateGroup group;
        for (int k = 0; k < 2 + g % 2; ++k)
            group.push_back(entries[std::size_t(next++)]->path);
        duplicateGroups.push_back(std::move(group));
    }
    return std::make_shared<const bn::DesktopLibraryScan>(std::move(entries), std::move(duplicateGroups), pinnedNow(),
                                                          true, true, 0);
}

// Answers load with the scan and a home grant; everything else is refused.
class HeldLibraryGateway : public bn::DesktopLibraryGateway {
public:
    explicit HeldLibraryGateway(bn::ScanPtr scan) : scan_(std::move(scan)) {}

    bn::Future<bn::DesktopLibrarySetup> load(const bn::ScanPtr&) override
    {
        bn::DesktopLibrarySetup setup;
        setup.scan = scan_;
        bn::FolderGrant home;
        home.id = "home";
        home.kind = protocol::location_kind::developer;
        home.path = "/home/ada";
        home.available = true;
        setup.locations = {home};
        bn::Promise<bn::DesktopLibrarySetup> done;
        QTimer::singleShot(0, [done, setup] { done.complete(setup); });
        return done.future();
    }
    bn::Future<bn::ScanPtr> scan(const std::string&) override { return bn::Future<bn::ScanPtr>::ready(refused()); }
    bn::Future<void> save(const bn::ScanPtr&) override { return bn::Future<void>::ready(bn::ok()); }
    bn::Future<bool> grant(const std::string&, bool) override { return bn::Future<bool>::ready(false); }
    bn::Future<void> cancel() override { return bn::Future<void>::ready(bn::ok()); }
    bn::Future<void> begin() override { return bn::Future<void>::ready(bn::ok()); }
    bn::Future<std::string> trash(const bn::DesktopFileEntry&, const bn::DesktopLibraryRemovalTerms&) override
    {
        return bn::Future<std::string>::ready(refused());
    }
    bn::Future<bn::DesktopFileEntry> restore(const std::string&) override
    {
        return bn::Future<bn::DesktopFileEntry>::ready(refused());
    }
    bn::Future<bool> reveal(const bn::DesktopFileEntry&) override { return bn::Future<bool>::ready(false); }
    bn::Future<std::string> hash(const bn::DesktopFileEntry&) override
    {
        return bn::Future<std::string>::ready(refused());
    }
    bn::Future<std::vector<bn::ContentDigest>> compare(const std::vector<bn::EntryPtr>&, bool) override
    {
        return bn::Future<std::vector<bn::ContentDigest>>::ready(refused());
    }

private:
    static bn::Error refused() { return bn::Error::host("unavailable", "Not in this benchmark."); }
    bn::ScanPtr scan_;
};

// The longest gap between the ticks of a 1 ms timer.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, clock_.restart());
            if (onTick)
                onTick();
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    qint64 longest() const { return longest_; }
    std::function<void()> onTick;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int groups = argc > 2 ? std::atoi(argv[2]) : 10000;

    QElapsedTimer build;
    build.start();
    const bn::ScanPtr scan = makeScan(files, groups);
    // The host gateway builds the path lookup of every scan it reads, off
    // the UI thread; so does this one.
    scan->byPath();
    std::fprintf(stderr, "scan of %zu entries, %zu groups built in %lld ms\n", scan->entries().size(),
                 scan->groups().size(), build.elapsed());

    auto gateway = std::make_shared<HeldLibraryGateway>(scan);
    bn::ProviderContainer container({
        bn::desktopLibraryGatewayProvider.overrideWithValue(std::shared_ptr<bn::DesktopLibraryGateway>(gateway)),
        bn::desktopLibraryClockProvider.overrideWithValue(std::function<QDateTime()>(pinnedNow)),
    });
    auto library = container.notifier(bn::desktopLibraryControllerProvider);

    QWidget window;
    window.resize(1100, 800);
    // The destination under the review, as in the window: the overview with its cards.
    auto* overview = new bn::DesktopLibraryOverview(container, {}, &window);
    overview->resize(1100, 300);
    window.show();

    auto loaded = library->load();
    while (!loaded.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();

    StallMeter meter;
    for (const char* review : {"duplicates", "large", "inactive", "apps", "downloads"}) {
        auto options = bn::libraryReviewOptions(QString::fromLatin1(review));
        if (!options)
            continue;
        std::unique_ptr<bn::DesktopLibraryScreen> page;
        QElapsedTimer clock;
        qint64 listed = -1;
        qint64 settledAt = -1;
        bool done = false;
        meter.onTick = [&] {
            if (!page)
                return;
            if (listed < 0 && page->rowModel()->rowCount() > 0)
                listed = clock.elapsed();
            if (listed >= 0 && settledAt < 0)
                settledAt = clock.elapsed();
            if (settledAt >= 0 && clock.elapsed() - settledAt > 300)
                done = true;
            if (clock.elapsed() > 60000)
                done = true;
        };
        meter.start();
        QTimer::singleShot(20, [&] {
            clock.start();
            overview->hide();
            page = std::make_unique<bn::DesktopLibraryScreen>(container, *options, &window);
            page->resize(1100, 800);
            page->show();
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        meter.stop();
        // One tick on the listed rows, as a click in the list asks for it.
        qint64 tick = -1;
        for (int row = 0; row < page->rowModel()->rowCount() && tick < 0; ++row)
            if (page->rowModel()->row(row).checkable) {
                QElapsedTimer tickClock;
                tickClock.start();
                page->rowModel()->setData(page->rowModel()->index(row), Qt::Checked, Qt::CheckStateRole);
                QCoreApplication::processEvents();
                tick = tickClock.elapsed();
            }
        std::printf(
            "{\"review\": \"%s\", \"rows\": %d, \"list_ms\": %lld, \"longest_stall_ms\": %lld, "
            "\"tick_ms\": %lld}\n",
            review, page->rowModel()->rowCount(), listed, meter.longest(), tick);
        std::fflush(stdout);
        page.reset();
        overview->show();
        QCoreApplication::processEvents();
    }
    return 0;
}
