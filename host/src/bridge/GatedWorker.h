#pragma once
// The bridge's one worker thread and its busy gate. Work runs on the worker
// one job at a time; its outcome is answered on the main thread, where `busy`
// is set and cleared. Outcomes queued after the GatedWorker is gone are
// dropped, replies with them.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "engine/MethodChannel.h"
#include "engine/Value.h"

namespace bnhost {

class SerialWorker;

class GatedWorker : public QObject {
    Q_OBJECT
public:
    // What a job answers: the reply value, or that value already encoded.
    struct Encoded {
        engine::Bytes bytes;
    };
    using Answer = std::variant<engine::Value, Encoded>;
    using AnswerJob = std::function<Answer()>;

    GatedWorker();
    // Lets the running job finish, drops the others and joins the thread.
    ~GatedWorker() override;

    // Main thread.
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    SerialWorker& worker() { return *worker_; }

    // Sets busy and runs `job` on the worker; its answer, or the error it
    // throws mapped by failure(), is `reply`'s once busy is cleared. The
    // cause of an error is logged under "brightnook.host" with `method`.
    void answer(std::string method, engine::MethodReply reply, AnswerJob job);
    // Runs `work` on the worker, then `then` on the main thread. With `gate`
    // busy is set meanwhile and cleared before `then` runs; without it busy
    // is left alone. What `work` throws is dropped: it records its own outcome.
    void run(std::function<void()> work, std::function<void()> then, bool gate = true);

private:
    std::unique_ptr<SerialWorker> worker_;
    bool busy_ = false;
};

}  // namespace bnhost
