#pragma once
// The working state of one scan or check inside the scan controller.
#include <optional>

#include "app/features/photo_scan/application/ScanController.h"

namespace bn {

struct ScanController::Run {
    std::shared_ptr<MediaGateway> gateway;  // the session ends through it even after the controller is gone
    MediaAccess startAccess;
    ScanResultPtr previous;
    QString token;
    bool begun = false;
    bool ended = false;
    MediaItems recent;           // newest last, at most 6
    MediaItems publishedRecent;  // the list last published (scans take it every 600 ms)
    std::optional<qint64> lastPublished;
    std::optional<qint64> lastRecentTaken;
    QString lastStage;
};

// What the steps of one scan or check hold (main thread only): the run's
// promise and its host session. When the last step goes unrun, because the
// controller went first, the session still ends and the promise completes.
class ScanController::RunEnd {
public:
    explicit RunEnd(std::shared_ptr<Run> run);
    Future<void> future() const;
    void complete() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A user operation that holds busy_ (start, manageAccess, pickDocuments):
// `finish` clears busy_ and completes the operation; `fail` first publishes
// an Error state with the operation's sentence. Each runs only while the
// controller lives; the operation's future completes also when the
// controller goes before it ends.
struct ScanController::Busy {
    PromiseGuard<void> done{ok()};
    std::function<void()> finish;
    std::function<void()> fail;
};

inline constexpr std::size_t kRecentItems = 6;
inline constexpr qint64 kProgressIntervalMs = 200;
inline constexpr qint64 kRecentIntervalMs = 600;
inline constexpr int kBusyRetryMs = 100;

}  // namespace bn
