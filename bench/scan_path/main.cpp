// The whole path of a first build-cache scan, as the user waits for it: the
// real controller and Build caches page (offscreen), the real host bridge
// on the engine's channel, from the scan request to the results saved and
// the list drawn, then a second scan of the same workspace (nothing
// changed); then `du -s` over the same home folder in the same run. Prints
// the times, the ratio of the first scan to du and the longest stall of the
// event loop over both scans (a 5 ms timer measures the gaps between its
// ticks).
//
//   bench-scan-path HOME [STATE_DIR]
// HOME is a generated workspace (bench/make_workspace.py); the host keeps
// its grants and the saved scan in STATE_DIR (default: a new temporary folder).
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/core/widgets/CardListView.h"
#include "app/features/build_caches/application/BuildCacheController.h"
#include "app/features/build_caches/presentation/BuildCachesScreen.h"
#include "app/services/HostChannels.h"
#include "bench/support/InProcessHost.h"
#include "engine/BinaryMessenger.h"

namespace {

// The main thread's CPU time so far, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest gap between two ticks of a 5 ms timer, and the longest stretch
// of the main thread's own CPU time between two ticks (on a busy machine the
// gaps also hold the time other programs had the core).
class StallProbe {
public:
    StallProbe()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (last_ >= 0) {
                longest_ = std::max(longest_, now - last_);
                longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            }
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void start()
    {
        clock_.start();
        last_ = -1;
        longest_ = 0;
        longestCpu_ = 0;
        timer_.start();
    }
    double longestMs() const { return double(longest_) / 1e6; }
    double longestCpuMs() const { return double(longestCpu_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 lastCpu_ = 0;
    qint64 longest_ = 0;
    qint64 longestCpu_ = 0;
};

template <typename Done>
bool runUntil(Done done, int timeoutMs = 1800000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOME [STATE_DIR]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    const QString state = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    bnbench::isolateUserFolders(state);
    QApplication app(argc, argv);
    const std::string home = argv[1];

    bnbench::InProcessHost host(home, state);
    const auto& messenger = host.messenger;
    const auto& picker = host.picker;

    bn::ProviderContainer container({bn::binaryMessengerProvider.overrideWithValue(messenger)});
    auto controller = container.notifier(bn::buildCacheControllerProvider);
    bn::BuildCachesScreen page(container, bn::BuildCachesScreen::Options{});
    page.resize(1000, 900);
    page.show();
    runUntil([&] { return controller->state()->loaded && !controller->state()->controlsBusy(); });

    // The home folder grant, through the folder panel.
    picker->answer(home);
    bool granted = false;
    bool answered = false;
    controller->grant(true).then([&](const bn::Result<bool>& ok) {
        granted = ok.ok() && ok.value();
        answered = true;
    });
    runUntil([&] { return answered && !controller->state()->controlsBusy(); });
    if (!granted) {
        std::fprintf(stderr, "the home folder grant failed\n");
        return 1;
    }

    // One scan from the request to the results saved and then shown: the
    // list laid out (in its batches, by the event loop) and the page drawn.
    struct Times {
        bool finished = false;
        double saved = 0;
        double shown = 0;
    };
    auto scan = [&] {
        Times times;
        QElapsedTimer clock;
        clock.start();
        controller->scan();
        runUntil([&] { return controller->state()->busy; }, 10000);
        times.finished = runUntil([&] { return !controller->state()->busy; });
        times.saved = double(clock.nsecsElapsed()) / 1e9;
        // The rows are made a slice per turn: wait for all of them, then their layout.
        runUntil([&] {
            return page.folderModel()->rowCount() == int(controller->state()->shownFolders().size())
                   && page.folderView()->laidOut();
        });
        page.grab();
        QCoreApplication::processEvents();
        times.shown = double(clock.nsecsElapsed()) / 1e9;
        return times;
    };
    StallProbe probe;
    probe.start();
    const Times first = scan();
    // A second scan of the same workspace: nothing changed.
    const Times again = scan();
    const double stall = probe.longestMs();
    const double stallCpu = probe.longestCpuMs();
    if (!first.finished || !again.finished) {
        std::fprintf(stderr, "the scan did not finish\n");
        return 1;
    }
    const auto result = controller->state();

    // The same folders for du, in the same run.
    QElapsedTimer duClock;
    duClock.start();
    QProcess du;
    du.setStandardOutputFile(QProcess::nullDevice());
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QString::fromStdString(home)});
    du.waitForFinished(-1);
    const double duTime = double(duClock.nsecsElapsed()) / 1e9;

    std::printf(
        "{\"folders\": %zu, \"message\": \"%s\", \"scan_saved_s\": %.3f, \"scan_shown_s\": %.3f, "
        "\"rescan_shown_s\": %.3f, \"du_s\": %.3f, \"ratio\": %.2f, \"longest_stall_ms\": %.1f, "
        "\"longest_stall_cpu_ms\": %.1f}\n",
        result->folders.size(), result->message.toUtf8().constData(), first.saved, first.shown, again.shown, duTime,
        duTime > 0 ? first.shown / duTime : 0.0, stall, stallCpu);
    return 0;
}
