#pragma once
// The clocks and timers of the app's timed rules, as providers that tests
// replace: a monotonic clock for throttles and a one-shot timer for waits.
// Tests never sleep for these timings; they advance a fake clock instead.
#include <QtGlobal>
#include <functional>

#include "app/core/state/ProviderContainer.h"

namespace bn {

// Milliseconds on a clock that never goes back.
using MonotonicClock = std::function<qint64()>;
// Runs the callback once, `ms` milliseconds from now, on the main thread.
using OneShotTimer = std::function<void(int ms, std::function<void()> callback)>;

extern const Provider<MonotonicClock> monotonicClockProvider;
extern const Provider<OneShotTimer> oneShotTimerProvider;

}  // namespace bn
