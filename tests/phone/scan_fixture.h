/*
 * Lets a test drive the scan controller in time it sets by hand. The first call to container()
 * builds the provider container and ties its monotonic clock and one-shot timers to a shared
 * FakeClock, so a started timer waits in a list until the test calls advance(). scan() and state()
 * go through that same container, and published gathers the states its listener receives.
 */
#pragma once
// The scan controller over the simulated phone host, with a fake monotonic
// clock and fake timers (nothing here sleeps for the controller's timings).
#include <algorithm>

#include "app/features/photo_scan/application/ScanController.h"
#include "app/services/Clocks.h"
#include "app/services/LocalDataProviders.h"
#include "tests/phone/phone_fixture.h"

namespace bntest {

struct FakeClock {
    qint64 now = 1'000;
    std::vector<std::pair<qint64, std::function<void()>>> timers;

    // Time jumps first, so callbacks already see the new now; from 1000, advance(500) fires a
    // timer set for exactly 1500. Due timers run in the order they were added, not by deadline.
    void advance(qint64 ms)
    {
        now += ms;
        auto due = std::stable_partition(timers.begin(), timers.end(), [&](const auto& t) { return t.first > now; });
        std::vector<std::pair<qint64, std::function<void()>>> fire(due, timers.end());
        // Due timers leave the list before they run, so a callback can add a timer without
        // disturbing the loop; that one waits for a later advance().
        timers.erase(due, timers.end());
        for (auto& [at, callback] : fire)
            callback();
    }
};

class ScanFixture : public PhoneFixture {
protected:
    bn::ProviderContainer& container()
    {
        if (!container_) {
            auto overrides = phoneOverrides();
            overrides.push_back(bn::monotonicClockProvider.overrideWithValue([clock = clock_] { return clock->now; }));
            overrides.push_back(
                bn::oneShotTimerProvider.overrideWithValue([clock = clock_](int ms, std::function<void()> callback) {
                    clock->timers.emplace_back(clock->now + ms, std::move(callback));
                }));
            // The wall clock stands still; advance() does not move it.
            overrides.push_back(
                bn::scanClockProvider.overrideWithValue([] { return QDateTime::fromSecsSinceEpoch(1'700'000'000); }));
            overrides.insert(overrides.end(), extraOverrides_.begin(), extraOverrides_.end());
            container_ = std::make_unique<bn::ProviderContainer>(overrides);
            states_ = container_->listen(bn::scanControllerProvider, [this](const auto& s) { published.push_back(s); });
        }
        return *container_;
    }
    std::shared_ptr<bn::ScanController> scan() { return container().notifier(bn::scanControllerProvider); }
    std::shared_ptr<const bn::ScanState> state() { return container().read(bn::scanControllerProvider); }
    // A failed assertion leaves only this helper, and the test body runs on.
    void run(const bn::Future<void>& operation) { ASSERT_TRUE(await(operation).ok()); }
    void expectSessionsBalanced()
    {
        bntest::drainEvents();
        // The host reports a begin never ended, an end without a live session and a stale token.
        EXPECT_TRUE(host().violations().isEmpty()) << host().violations().join(u'\n').toStdString();
    }
    QStringList uris(const bn::MediaItems& items)
    {
        QStringList out;
        for (const auto& i : items)
            out << i.uri;
        return out;
    }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::vector<bn::Override> extraOverrides_;  // set before the first container() call
    std::vector<std::shared_ptr<const bn::ScanState>> published;
    bn::Subscription states_;
};

}  // namespace bntest
