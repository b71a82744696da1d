#pragma once
// A phone app in one process for the screen tests: a folder of photos (two
// exact copies among them), the simulated phone host over it and a
// container set to Android on the host's messenger; and a local store whose
// writes fail until told otherwise.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "app/core/platform/PlatformProvider.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/HostChannels.h"
#include "app/services/MemoryLocalStore.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

namespace bntest {

// A store whose writes fail until told otherwise.
class FlakyStore : public bn::MemoryLocalStore {
public:
    bool failing = true;
    bn::Future<void> write(const bn::LocalData& data) override
    {
        if (failing)
            return bn::Future<void>::ready(bn::Error::io(QStringLiteral("disk full")));
        return bn::MemoryLocalStore::write(data);
    }
};

struct PhoneScreens {
    explicit PhoneScreens(phonesim::AccessMode access = phonesim::AccessMode::Full,
                          std::vector<bn::Override> overrides = {})
    {
        const QString d = dir.path();
        phonesim::writePhoto(d + QStringLiteral("/a.png"), phonesim::patternPhoto(1));
        phonesim::copyPhoto(d + QStringLiteral("/a.png"), d + QStringLiteral("/a-copy.png"));
        phonesim::writePhoto(d + QStringLiteral("/b.png"), phonesim::patternPhoto(2));
        phonesim::writePhoto(d + QStringLiteral("/c.png"), phonesim::patternPhoto(3));
        host = std::make_unique<phonesim::SimulatedPhoneHost>(
            messenger, phonesim::PhoneHostOptions{.mediaDir = d, .access = access});
        overrides.push_back(bn::binaryMessengerProvider.overrideWithValue(messenger));
        overrides.push_back(bn::targetPlatformProvider.overrideWithValue(bn::TargetPlatform::Android));
        container = std::make_unique<bn::ProviderContainer>(overrides);
    }

    // Runs a scan to its end; false when it did not finish with a result.
    bool scan()
    {
        const bn::Future<void> done = container->notifier(bn::scanControllerProvider)->start();
        for (int i = 0; i < 500 && !done.isReady(); ++i)
            QTest::qWait(10);
        return done.isReady() && container->read(bn::scanControllerProvider)->result;
    }
    bool check(bn::CleanupCategory category)
    {
        const bn::Future<void> done = container->notifier(bn::scanControllerProvider)->analyze(category);
        for (int i = 0; i < 500 && !done.isReady(); ++i)
            QTest::qWait(10);
        return done.isReady();
    }
    // Holds the host's next page replies back for a while, so a scan stays busy.
    void slowPages(int ms = 400)
    {
        host->addFault({.kind = phonesim::Fault::Kind::Delay, .method = "page", .delayMs = ms, .times = 1});
    }

    QTemporaryDir dir;
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    std::unique_ptr<phonesim::SimulatedPhoneHost> host;
    std::unique_ptr<bn::ProviderContainer> container;
};

}  // namespace bntest
