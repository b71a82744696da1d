// Benchmark: a full photo scan plus the exact-duplicate check of a folder
// through the simulated phone host (real files, real SHA-256), with the clean
// screen shown (offscreen) with --screen, timing the whole run and the
// longest gap of the event loop meanwhile. Prints the
// groups found (one path per line, a blank line between groups, sorted) to
// GROUPS_FILE for comparison with jdupes.
//
//   bench-phone-scan [--screen] DIR GROUPS_FILE [PAGE_SIZE]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/core/platform/PlatformProvider.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/clean/CleanScreen.h"
#include "app/services/HostChannels.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bool withScreen = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--screen") == 0) {
            withScreen = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    // Widgets only with the screen: the scan and the check need none.
    const std::unique_ptr<QCoreApplication> app =
        withScreen ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-phone-scan [--screen] DIR GROUPS_FILE [PAGE_SIZE]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    auto messenger = engine::createMessenger();
    // The host lists the folder when the scan asks for its first page.
    phonesim::SimulatedPhoneHost host(messenger, {.mediaDir = dir, .pageSize = argc > 3 ? std::atoi(argv[3]) : 200});
    bn::ProviderContainer container({bn::binaryMessengerProvider.overrideWithValue(messenger),
                                     bn::targetPlatformProvider.overrideWithValue(bn::TargetPlatform::Android)});
    auto scan = container.notifier(bn::scanControllerProvider);
    // With --screen, the clean screen as the phone form shows it: its
    // category rows follow every published state, so their cost is part of
    // the event-loop gaps.
    std::unique_ptr<bn::CleanScreen> screen;
    if (withScreen) {
        screen = std::make_unique<bn::CleanScreen>(container, bn::ReviewRoutes{});
        screen->resize(412, 892);
        screen->show();
    }

    // The longest time the event loop went without running a 1 ms timer, and
    // the longest stretch of this thread's CPU time between two runs (a gap
    // in wall time may be another process's doing on a busy machine).
    const auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    QElapsedTimer loop;
    qint64 lastTick = 0, longestGap = 0, longestGapAt = 0;
    double lastCpu = 0, longestCpu = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = loop.elapsed();
        const double cpu = threadCpuMs();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapAt = now;
        }
        if (lastTick > 0)
            longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastTick = now;
        lastCpu = cpu;
    });

    QElapsedTimer total;
    qint64 scanMs = 0;
    QTimer::singleShot(0, [&] {
        loop.start();
        ticker.start();
        total.start();
        scan->start().then([&](const bn::Result<void>&) {
            scanMs = total.elapsed();
            scan->analyze(bn::CleanupCategory::Duplicates).then([&](const bn::Result<void>&) {
                QCoreApplication::quit();
            });
        });
    });
    app->exec();
    const qint64 allMs = total.elapsed();
    ticker.stop();

    const auto state = container.read(bn::scanControllerProvider);
    if (!state->result || !state->result->duplicatesChecked()) {
        std::fprintf(stderr, "the scan or the check did not finish: %s\n",
                     qPrintable(state->message.value_or(QStringLiteral("no message"))));
        return 1;
    }
    QStringList groups;
    for (const auto& group : state->result->duplicates()) {
        QStringList paths;
        for (const auto& item : group)
            paths << dir + u'/' + item.path;
        paths.sort();
        groups << paths.join(u'\n');
    }
    groups.sort();
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write((groups.join(QStringLiteral("\n\n")) + u'\n').toUtf8());
    // Items asked for with a head digest and with a full one, over both methods.
    int headDigests = 0, fullDigests = 0, measureCalls = 0;
    for (const phonesim::HostCall& call : host.calls()) {
        int items = 0;
        if (call.method == QLatin1String("measure"))
            items = 1;
        else if (call.method == QLatin1String("measureMany"))
            items = int(call.arguments.find("uris")->asList()->size());
        else
            continue;
        ++measureCalls;
        (call.arguments.find("digestBytes") ? headDigests : fullDigests) += items;
    }
    std::printf(
        "items=%zu groups=%zu scan=%lldms scan+check=%lldms longest-event-loop-gap=%lldms "
        "(ending at %lldms) longest-gap-cpu=%.0fms head-digests=%d full-digests=%d host-calls=%d\n",
        state->result->items().size(), state->result->duplicates().size(), scanMs, allMs, longestGap, longestGapAt,
        longestCpu, headDigests, fullDigests, measureCalls);
    return 0;
}
