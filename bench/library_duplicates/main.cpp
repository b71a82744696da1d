// The app's duplicate check as the window drives it, without drawing it: the
// library controller and gateway on the engine's channel, served by the real
// host bridge in this process, with the controller on a main thread that
// runs its event loop the way the window's does. Two modes:
//
//   bench-library-duplicates HOME GROUPS_FILE [STATE_DIR]
//     Grants HOME, walks it ("libraryScan"), then compares contents, and
//     prints one JSON line: the times of the walk and of the comparison (up
//     to its results, and its save), the longest the main thread's event
//     loop went without a turn during each, and the process's peak memory.
//     The duplicate groups go to GROUPS_FILE, one group a paragraph (paths
//     sorted, groups sorted), for comparison with other tools.
//
//   bench-library-duplicates --review ENTRIES GROUPS
//     Opens the duplicates review page over a library of ENTRIES files of
//     which GROUPS groups of three are copies (held in memory, nothing on
//     disk) and prints the time until its list shows rows and the longest
//     event-loop stall meanwhile.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/core/widgets/CardRowModel.h"
#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/features/file_library/application/DesktopLibraryServices.h"
#include "app/features/file_library/presentation/DesktopLibraryScreen.h"
#include "app/features/file_library/presentation/LibraryReviewPage.h"
#include "app/services/HostChannels.h"
#include "base/MainThread.h"
#include "bench/support/InProcessHost.h"
#include "engine/BinaryMessenger.h"

namespace {

// The longest gap between two turns of the main thread's event loop, seen by
// a timer that asks to run every millisecond.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
        clock_.start();
    }
    // The longest gap since the last reset, in ms; starts a new span.
    double take()
    {
        tick();
        const double longest = longest_;
        longest_ = 0;
        return longest;
    }

private:
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, double(now - last_) / 1e6);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double longest_ = 0;
};

// Runs the event loop until `ready`, as the window does (waiting, not spinning).
template <class F>
void runUntil(F ready)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (ready())
            loop.quit();
    });
    check.start(1);
    if (!ready())
        loop.exec();
}

double seconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e9; }

long peakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int compareHome(int argc, char** argv)
{
    QTemporaryDir scratch;
    const QString state = argc > 3 ? QString::fromLocal8Bit(argv[3]) : scratch.path();
    bnbench::isolateUserFolders(state);
    QApplication app(argc, argv);
    const std::string home = argv[1];

    bnbench::InProcessHost host(home, state);
    bn::ProviderContainer container({bn::binaryMessengerProvider.overrideWithValue(host.messenger)});
    auto library = container.notifier(bn::desktopLibraryControllerProvider);
    host.picker->answer(home);
    auto granted = library->grant("developer");
    runUntil([&] { return granted.isReady(); });
    if (!granted.result()->value()) {
        std::fprintf(stderr, "the home folder grant failed: %s\n", library->state()->message.toUtf8().constData());
        return 1;
    }

    StallWatch stalls;
    QElapsedTimer clock;
    clock.start();
    auto scanned = library->scan();
    runUntil([&] { return scanned.isReady(); });
    const double walk = seconds(clock);
    const double walkStall = stalls.take();
    if (!scanned.result()->value()) {
        std::fprintf(stderr, "the scan failed: %s\n", library->state()->message.toUtf8().constData());
        return 1;
    }

    // The comparison's own time ends where its saving starts.
    double comparedAt = -1;
    auto watch = library->listen([&](const auto& s) {
        if (comparedAt < 0 && s->busy && s->stage.startsWith(QStringLiteral("Saving")))
            comparedAt = seconds(clock);
    });
    clock.restart();
    auto compared = library->checkDuplicates();
    runUntil([&] { return compared.isReady(); });
    const double compare = seconds(clock);
    const double compareStall = stalls.take();
    const auto scan = library->state()->scan;
    if (!scan->duplicatesChecked()) {
        std::fprintf(stderr, "the comparison failed: %s\n", library->state()->message.toUtf8().constData());
        return 1;
    }

    std::vector<std::vector<std::string>> groups = scan->groups();
    for (auto& group : groups)
        std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end());
    std::ofstream out(argv[2]);
    for (const auto& group : groups) {
        for (const auto& path : group)
            out << path << '\n';
        out << '\n';
    }
    std::printf(
        "{\"entries\": %zu, \"groups\": %zu, \"skipped\": %lld, \"walk_s\": %.3f, \"compare_s\": %.3f, "
        "\"compare_before_save_s\": %.3f, \"total_s\": %.3f, \"walk_stall_ms\": %.1f, "
        "\"compare_stall_ms\": %.1f, \"peak_mb\": %ld, \"message\": \"%s\"}\n",
        scan->entries().size(), groups.size(), static_cast<long long>(scan->skipped()), walk, compare, comparedAt,
        walk + compare, walkStall, compareStall, peakMegabytes(), library->state()->message.toUtf8().constData());
    return 0;
}

// A library gateway that holds one scan in memory: enough for a review page.
class HeldLibrary : public bn::DesktopLibraryGateway {
public:
    explicit HeldLibrary(bn::DesktopLibrarySetup setup) : setup_(std::move(setup)) {}
    bn::Future<bn::DesktopLibrarySetup> load(const bn::ScanPtr&) override
    {
        bn::Promise<bn::DesktopLibrarySetup> done;
        bn::postToMain([done, setup = setup_] { done.complete(setup); });
        return done.future();
    }
    bn::Future<bn::ScanPtr> scan(const std::string&) override { return refuse<bn::ScanPtr>(); }
    bn::Future<void> save(const bn::ScanPtr&) override { return refuse<void>(); }
    bn::Future<bool> grant(const std::string&, bool) override { return refuse<bool>(); }
    bn::Future<void> cancel() override { return refuse<void>(); }
    bn::Future<void> begin() override { return refuse<void>(); }
    bn::Future<std::string> trash(const bn::DesktopFileEntry&, const bn::DesktopLibraryRemovalTerms&) override
    {
        return refuse<std::string>();
    }
    bn::Future<bn::DesktopFileEntry> restore(const std::string&) override { return refuse<bn::DesktopFileEntry>(); }
    bn::Future<bool> reveal(const bn::DesktopFileEntry&) override { return refuse<bool>(); }
    bn::Future<std::string> hash(const bn::DesktopFileEntry&) override { return refuse<std::string>(); }
    bn::Future<std::vector<bn::ContentDigest>> compare(const std::vector<bn::EntryPtr>&, bool) override
    {
        return refuse<std::vector<bn::ContentDigest>>();
    }

private:
    template <class T>
    static bn::Future<T> refuse()
    {
        bn::Promise<T> done;
        bn::postToMain([done] { done.complete(bn::Error::host("unavailable", "Not in this benchmark.")); });
        return done.future();
    }
    bn::DesktopLibrarySetup setup_;
};

bn::ScanPtr heldScan(int entries, int groups)
{
    const std::string root = "/home/bench";
    const QDateTime when(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
    std::vector<bn::EntryPtr> list;
    std::vector<bn::DuplicateGroup> copies;
    for (int i = 0; i < entries; ++i) {
        auto e = std::make_shared<bn::DesktopFileEntry>();
        e->root = root;
        e->name = "file" + std::to_string(i) + ".bin";
        e->path = root + "/Documents/d" + std::to_string(i % 500) + "/" + e->name;
        const int group = i / 3;
        e->bytes = group < groups ? 10000 + group : 5000000 + i;
        e->identity = "1:" + std::to_string(i) + ":" + std::to_string(e->bytes) + ":1:0:1:0";
        e->stamp = e->identity;
        e->fileId = "1:" + std::to_string(i);
        e->created = e->modified = when;
        e->canTrash = true;
        e->complete = true;
        if (group < groups) {
            if (i % 3 == 0)
                copies.emplace_back();
            copies.back().push_back(e->path);
        }
        list.push_back(std::move(e));
    }
    auto scan = std::make_shared<const bn::DesktopLibraryScan>(std::move(list), std::move(copies), when, true, true, 0);
    scan->prepare();  // as the gateway does with a scan it read, off the UI thread
    return scan;
}

int openReview(int argc, char** argv)
{
    QTemporaryDir scratch;
    bnbench::isolateUserFolders(scratch.path());
    QApplication app(argc, argv);
    const int entries = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int groups = argc > 3 ? std::atoi(argv[3]) : 10000;
    if (groups * 3 > entries) {
        std::fprintf(stderr, "GROUPS of three must fit in ENTRIES\n");
        return 2;
    }
    bnbench::InProcessHost host(scratch.path().toStdString(), scratch.path());
    bn::DesktopLibrarySetup setup;
    setup.scan = heldScan(entries, groups);
    setup.locations = {bn::FolderGrant::from(protocol::Location{"g1", "developer", "/home/bench", true})};
    auto gateway = std::make_shared<HeldLibrary>(std::move(setup));
    bn::ProviderContainer container({bn::binaryMessengerProvider.overrideWithValue(host.messenger),
                                     bn::desktopLibraryGatewayProvider.overrideWithValue(gateway)});
    auto library = container.notifier(bn::desktopLibraryControllerProvider);
    auto loaded = library->load();
    runUntil([&] { return loaded.isReady(); });

    StallWatch stalls;
    stalls.take();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<bn::DesktopLibraryScreen> page;
    QTimer::singleShot(0, [&] {
        page = std::make_unique<bn::DesktopLibraryScreen>(container,
                                                          *bn::libraryReviewOptions(QStringLiteral("duplicates")));
        page->resize(1100, 900);
        page->show();
    });
    runUntil([&] { return (page && page->rowModel()->rowCount() > 0) || clock.elapsed() > 60000; });
    const double shown = seconds(clock);
    const int rows = page ? page->rowModel()->rowCount() : 0;
    // What still runs once the rows are there counts too.
    QElapsedTimer settle;
    settle.start();
    runUntil([&] { return settle.elapsed() > 1000; });
    std::printf("{\"entries\": %d, \"groups\": %d, \"rows\": %d, \"list_shown_s\": %.3f, \"longest_stall_ms\": %.1f}\n",
                entries, groups, rows, shown, stalls.take());
    return rows > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::string(argv[1]) == "--review")
        return openReview(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOME GROUPS_FILE [STATE_DIR]\n       %s --review [ENTRIES] [GROUPS]\n", argv[0],
                     argv[0]);
        return 2;
    }
    return compareHome(argc, argv);
}
