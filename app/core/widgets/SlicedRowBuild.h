#pragma once
// Builds the rows of a long card list a slice per event-loop turn, so a list
// of thousands of rows never holds the window for the whole build; the rows
// are handed over together once all are made, so the list changes once.
// Short lists are built at once. A new build replaces one in progress.
//
//   build_.start(folders.size(), [&](std::size_t i) { return rowOf(folders[i]); },
//                [this](std::vector<CardRow> rows) { model_->setRows(std::move(rows)); });
#include <QObject>
#include <functional>
#include <vector>

#include "app/core/widgets/CardRowModel.h"

namespace bn {

class SlicedRowBuild : public QObject {
public:
    explicit SlicedRowBuild(QObject* parent, std::size_t slice = 1000);

    // `make` runs on this thread for each row in order, `done` once at the
    // end (at once when `count` fits in one slice).
    void start(std::size_t count, std::function<CardRow(std::size_t)> make,
               std::function<void(std::vector<CardRow>)> done);
    // Drops a build in progress: its `done` is not called.
    void cancel();
    bool running() const { return running_; }

private:
    void step(quint64 build);

    std::size_t slice_;
    std::size_t count_ = 0;
    std::function<CardRow(std::size_t)> make_;
    std::function<void(std::vector<CardRow>)> done_;
    std::vector<CardRow> rows_;
    quint64 build_ = 0;  // tells a stale step from the current build
    bool running_ = false;
};

}  // namespace bn
