/*
 * Backs the two timing providers with Qt's own timers.
 */
#include "app/services/Clocks.h"

#include <QElapsedTimer>
#include <QTimer>

namespace bn {

const Provider<MonotonicClock> monotonicClockProvider{"monotonicClock", [](Ref&) -> MonotonicClock {
                                                          // Shared so that copies of the returned function
                                                          // read the same start: 1500 means 1.5 seconds after
                                                          // this provider was built.
                                                          auto timer = std::make_shared<QElapsedTimer>();
                                                          timer->start();
                                                          return [timer] { return timer->elapsed(); };
                                                      }};

const Provider<OneShotTimer> oneShotTimerProvider{"oneShotTimer", [](Ref&) -> OneShotTimer {
                                                      return [](int ms, std::function<void()> callback) {
                                                          // No handle is returned, so a pending callback
                                                          // cannot be cancelled; it must check for itself that
                                                          // its target still exists.
                                                          QTimer::singleShot(ms, std::move(callback));
                                                      };
                                                  }};

}  // namespace bn
