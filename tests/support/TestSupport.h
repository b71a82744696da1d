#pragma once
// Helpers shared by the GoogleTest programs.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace bntest {

// Runs the Qt event loop until `done` is true or `ms` pass; returns `done()`.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Runs queued events for a short while (lets queued deliveries happen).
inline void drainEvents(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace bntest
