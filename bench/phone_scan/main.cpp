// Benchmark: a full photo scan plus the exact-duplicate check of a folder
// through the simulated phone host (real files, real SHA-256), timing the
// whole run and the longest gap of the event loop meanwhile. Prints the
// groups found (one path per line, a blank line between groups, sorted) to
// GROUPS_FILE for comparison with jdupes.
//
//   bench-phone-scan DIR GROUPS_FILE [PAGE_SIZE]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/core/platform/PlatformProvider.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/HostChannels.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench-phone-scan DIR GROUPS_FILE [PAGE_SIZE]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    auto messenger = engine::createMessenger();
    phonesim::SimulatedPhoneHost host(messenger, {.mediaDir = dir, .pageSize = argc > 3 ? std::atoi(argv[3]) : 200});
    bn::ProviderContainer container({bn::binaryMessengerProvider.overrideWithValue(messenger),
                                     bn::targetPlatformProvider.overrideWithValue(bn::TargetPlatform::Android)});
    auto scan = container.notifier(bn::scanControllerProvider);

    // The longest time the event loop went without running a 1 ms timer.
    QElapsedTimer loop;
    qint64 lastTick = 0, longestGap = 0, longestGapAt = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = loop.elapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapAt = now;
        }
        lastTick = now;
    });

    QElapsedTimer total;
    qint64 scanMs = 0;
    QTimer::singleShot(0, [&] {
        loop.start();
        ticker.start();
        total.start();
        scan->start().then([&](const bn::Result<void>&) {
            scanMs = total.elapsed();
            scan->analyze(bn::CleanupCategory::Duplicates).then([&](const bn::Result<void>&) { app.quit(); });
        });
    });
    app.exec();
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
    std::printf(
        "items=%zu groups=%zu scan=%lldms scan+check=%lldms longest-event-loop-gap=%lldms (ending at %lldms) "
        "digests=%d\n",
        state->result->items().size(), state->result->duplicates().size(), scanMs, allMs, longestGap, longestGapAt,
        host.callCount(QStringLiteral("measure")));
    return 0;
}
