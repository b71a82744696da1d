/*
 * Moves jobs to the worker thread and brings their outcomes back to the thread this object lives
 * on. Both entry points set busy_ before they post and clear it in a queued call, so the flag is
 * not touched from the worker. answer() turns an exception into an error reply, while run() drops
 * it and continues.
 */
#include "host/src/bridge/GatedWorker.h"

#include <QMetaObject>

#include "base/Logging.h"

#include "host/src/bridge/Failure.h"
#include "host/src/bridge/SerialWorker.h"

namespace bnhost {

GatedWorker::GatedWorker() : worker_(std::make_unique<SerialWorker>()) {}

// Joins the worker while this object is still whole, because a job that finishes now still posts
// its outcome to `this`. QObject's destructor then discards the queued calls.
GatedWorker::~GatedWorker() { worker_.reset(); }

void GatedWorker::answer(std::string method, engine::MethodReply reply, AnswerJob job)
{
    busy_ = true;
    worker_->post([this, method = std::move(method), reply = std::move(reply), job = std::move(job)]() mutable {
        std::variant<engine::Value, Encoded, engine::MethodError> outcome;
        std::string cause;
        try {
            std::visit([&outcome](auto&& answer) { outcome = std::move(answer); }, job());
            // The envelope of an encoded answer (a whole library) is made
            // here: on the main thread it would move every byte once more.
            if (auto* encoded = std::get_if<Encoded>(&outcome))
                encoded->bytes = engine::encodedSuccessEnvelope(std::move(encoded->bytes));
        } catch (...) {
            // Both texts are made here, while the exception is still being handled. A non-empty
            // cause later tells the main thread that there is something to log.
            outcome = failure(std::current_exception());
            cause = failureCause(std::current_exception());
        }
        QMetaObject::invokeMethod(
            this,
            [this, method = std::move(method), reply = std::move(reply), outcome = std::move(outcome),
             cause = std::move(cause)]() mutable {
                // Cleared before the reply goes out, so a call made in response to it finds the
                // gate open.
                busy_ = false;
                if (!cause.empty())
                    qCWarning(bn::lcHost).noquote()
                        << QString::fromStdString(method) << "failed by" << QString::fromStdString(cause);
                if (const auto* value = std::get_if<engine::Value>(&outcome))
                    reply.success(*value);
                else if (auto* encoded = std::get_if<Encoded>(&outcome))
                    reply.sendEnvelope(std::move(encoded->bytes));
                else {
                    const auto& error = std::get<engine::MethodError>(outcome);
                    reply.error(error.code, error.message);
                }
            },
            Qt::QueuedConnection);
    });
}

void GatedWorker::run(std::function<void()> work, std::function<void()> then, bool gate)
{
    if (gate)
        busy_ = true;
    worker_->post([this, work = std::move(work), then = std::move(then), gate]() mutable {
        try {
            work();
        } catch (...) {
            // The work records its own outcome; nothing may leave the worker.
        }
        QMetaObject::invokeMethod(
            this,
            [this, then = std::move(then), gate]() mutable {
                if (gate)
                    busy_ = false;
                // Runs even when the work threw, so it must not assume success.
                then();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace bnhost
