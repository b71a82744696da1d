// The app's duplicate check as the user runs it, without a window: the
// library controller and gateway on the engine's channel, served by the real
// host bridge in this process. Grants HOME, walks it ("libraryScan"), then
// compares contents ("libraryHash" per same-size file) and prints one JSON
// line with both times; the duplicate groups go to GROUPS_FILE, one group a
// paragraph (paths sorted, groups sorted), for comparison with other tools.
//
//   bench-library-duplicates HOME GROUPS_FILE [STATE_DIR]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/features/desktop/application/DesktopLibraryController.h"
#include "app/services/HostChannels.h"
#include "bench/support/InProcessHost.h"
#include "engine/BinaryMessenger.h"

namespace {

template <class T>
bool wait(const bn::Future<T>& future)
{
    while (!future.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HOME GROUPS_FILE [STATE_DIR]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    const QString state = argc > 3 ? QString::fromLocal8Bit(argv[3]) : scratch.path();
    bnbench::isolateUserFolders(state);
    QApplication app(argc, argv);
    const std::string home = argv[1];

    bnbench::InProcessHost host(home, state);
    const auto& messenger = host.messenger;
    const auto& picker = host.picker;

    bn::ProviderContainer container({bn::binaryMessengerProvider.overrideWithValue(messenger)});
    auto library = container.notifier(bn::desktopLibraryControllerProvider);
    picker->answer(home);
    auto granted = library->grant("developer");
    wait(granted);
    if (!granted.result()->value()) {
        std::fprintf(stderr, "the home folder grant failed: %s\n", library->state()->message.toUtf8().constData());
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    auto scanned = library->scan();
    wait(scanned);
    const double walk = double(clock.nsecsElapsed()) / 1e9;
    if (!scanned.result()->value()) {
        std::fprintf(stderr, "the scan failed: %s\n", library->state()->message.toUtf8().constData());
        return 1;
    }
    QElapsedTimer compareClock;
    compareClock.start();
    wait(library->checkDuplicates());
    const double compare = double(compareClock.nsecsElapsed()) / 1e9;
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
        "\"total_s\": %.3f, \"message\": \"%s\"}\n",
        scan->entries().size(), groups.size(), static_cast<long long>(scan->skipped()), walk, compare, walk + compare,
        library->state()->message.toUtf8().constData());
    return 0;
}
