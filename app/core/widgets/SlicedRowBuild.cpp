/*
 * Makes rows in slices chained by zero-delay timers, the first one inside start() itself: 2500
 * rows at 1000 a slice take three steps.
 */
#include "app/core/widgets/SlicedRowBuild.h"

#include <QTimer>
#include <algorithm>

namespace bn {

SlicedRowBuild::SlicedRowBuild(QObject* parent, std::size_t slice)
    : QObject(parent),
      slice_(std::max<std::size_t>(slice, 1))
{}

void SlicedRowBuild::start(std::size_t count, std::function<CardRow(std::size_t)> make,
                           std::function<void(std::vector<CardRow>)> done)
{
    cancel();
    count_ = count;
    make_ = std::move(make);
    done_ = std::move(done);
    rows_.clear();
    rows_.reserve(count);
    running_ = true;
    step(build_);
}

void SlicedRowBuild::cancel()
{
    // A timer already queued carries the old number, so step() ignores it.
    ++build_;
    running_ = false;
    make_ = {};
    done_ = {};
    rows_.clear();
}

void SlicedRowBuild::step(quint64 build)
{
    if (build != build_ || !running_)
        return;
    const std::size_t end = std::min(count_, rows_.size() + slice_);
    while (rows_.size() < end)
        rows_.push_back(make_(rows_.size()));
    if (rows_.size() < count_) {
        QTimer::singleShot(0, this, [this, build] { step(build); });
        return;
    }
    // Both are moved out before cancel() clears them, and the state is idle before the call, so
    // `done` may start another build.
    auto done = std::move(done_);
    auto rows = std::move(rows_);
    cancel();
    done(std::move(rows));
}

}  // namespace bn
