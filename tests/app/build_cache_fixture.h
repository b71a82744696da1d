/*
 * Builds a provider container around the fakes and gives tests short ways to the controller, its
 * state and a loaded start. Container settings such as the initial data and the choice of file
 * system must be set before makeContainer(), which loadWith() calls itself if no container exists.
 * The gateway and the clock stay live: changes to their fields count for later calls.
 */
#pragma once
// The fixture of the build-cache controller tests: the fakes wired into a container.
#include <gtest/gtest.h>

#include "tests/app/build_cache_fakes.h"

namespace bntest {

class BuildCacheFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeBuildCacheGateway> gateway = std::make_shared<FakeBuildCacheGateway>();
    std::shared_ptr<FakeFolderScanRunner> runner = std::make_shared<FakeFolderScanRunner>();
    std::shared_ptr<FakePathPresence> presence = std::make_shared<FakePathPresence>();
    std::shared_ptr<CountingStorageService> storage = std::make_shared<CountingStorageService>();
    bn::LocalData initialData = bn::LocalData::defaults();
    std::unique_ptr<bn::ProviderContainer> container;
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 30));

    const std::string home = "/home/ada";
    // Read in makeContainer(), so changing it afterwards has no effect on that container.
    bool realFileSystem = false;  // the real folder walk and presence check instead of the fakes

    void makeContainer(std::vector<bn::Override> extra = {})
    {
        // One gateway object stands behind both interfaces, so ordinary and permanent removals
        // land in the same records. The clock reads `now` at each call, which lets a test move
        // time forward.
        std::vector<bn::Override> overrides{
            bn::buildCacheGatewayProvider.overrideWithValue(gateway),
            bn::permanentBuildCacheGatewayProvider.overrideWithValue(gateway),
            bn::storageServiceProvider.overrideWithValue(storage),
            bn::initialLocalDataProvider.overrideWithValue(initialData),
            bn::buildCacheClockProvider.overrideWithValue([this] { return now; }),
        };
        if (!realFileSystem) {
            overrides.push_back(bn::folderScanRunnerProvider.overrideWithValue(runner));
            overrides.push_back(bn::pathPresenceProvider.overrideWithValue(presence));
        }
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        container = std::make_unique<bn::ProviderContainer>(overrides);
        container->read(bn::storageSnapshotProvider);  // created, so invalidation reads again
    }

    std::shared_ptr<bn::BuildCacheController> caches() { return container->notifier(bn::buildCacheControllerProvider); }
    std::shared_ptr<const bn::BuildCacheState> state() { return container->read(bn::buildCacheControllerProvider); }
    bool idle() { return !state()->busy; }

    // The first drain lets queued work start; without it the state could still look idle before
    // the operation has begun. The second lets follow-up work that was queued at the end run too.
    void waitIdle()
    {
        drainEvents(5);
        ASSERT_TRUE(spinUntil([this] { return idle(); }));
        drainEvents(5);
    }

    // Loads with a home grant and the given stored folders.
    void loadWith(std::vector<bn::GeneratedFolder> stored)
    {
        gateway->setup.locations = {location("g1", home, "developer")};
        gateway->setup.folders = std::move(stored);
        gateway->setup.scannedAt = now.addDays(-1);
        // A container made earlier is kept, so a test can pass its own overrides to
        // makeContainer() first.
        if (!container)
            makeContainer();
        caches()->load();
        waitIdle();
        ASSERT_TRUE(state()->loaded);
    }

    // In the order of the state's folders, so a test can check sorting too.
    std::vector<std::string> paths()
    {
        std::vector<std::string> result;
        for (const auto& f : state()->folders)
            result.push_back(f.path);
        return result;
    }
};

}  // namespace bntest
