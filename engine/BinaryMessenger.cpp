/*
 * Delivers byte messages on named channels within one process by queuing each delivery on the main
 * thread. A queued send holds only a weak reference to the handler table and looks the handler up
 * when it runs, so a handler set after the send but before delivery still gets the message. The
 * handler receives a reply object whose answer is queued back the same way. Once the table has
 * gone with its messenger, jobs still in the queue find nothing to lock and do nothing.
 */
#include "engine/BinaryMessenger.h"

#include <QtGlobal>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>

#include "base/Logging.h"
#include "base/MainThread.h"

namespace engine {

namespace {

// Runs `job` later on the main thread (the application object's thread).
// Safe to call from any thread.
void postToMain(std::function<void()> job)
{
    if (!bn::postToMain(std::move(job)))
        qCWarning(bn::lcEngine, "no application object; a channel message was dropped");
}

// Runs a handler or callback so that nothing it throws reaches the event loop.
template <typename F>
void runGuarded(const char* what, const std::string& channel, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(bn::lcEngine, "%s on channel '%s' threw: %s", what, channel.c_str(), e.what());
    } catch (...) {
        qCWarning(bn::lcEngine, "%s on channel '%s' threw", what, channel.c_str());
    }
}

struct MessengerState {
    std::mutex mutex;
    std::map<std::string, MessageHandler> handlers;

    MessageHandler handler(const std::string& channel)
    {
        // Returns a copy, so the caller runs the handler without holding the lock. The handler may
        // then call setMessageHandler, even for its own channel, without deadlocking, and stays
        // alive if it replaces itself.
        std::lock_guard lock(mutex);
        auto it = handlers.find(channel);
        return it == handlers.end() ? MessageHandler() : it->second;
    }
};

class QueuedReply final : public Reply {
public:
    QueuedReply(std::weak_ptr<MessengerState> messenger, std::string channel, TakingReplyCallback onReply)
        : messenger_(std::move(messenger)),
          channel_(std::move(channel)),
          onReply_(std::move(onReply))
    {}

    // Runs on whichever thread drops the last reference. That is harmless because send() only
    // queues the callback, and the members it moves from are destroyed after this body.
    ~QueuedReply() override
    {
        // Dropped without an answer: the sender learns it is not implemented.
        if (!replied_.load())
            send({});
    }

    void send(Bytes reply) override
    {
        // The exchange lets exactly one caller through when threads race, so onReply_ is moved out
        // at most once.
        if (replied_.exchange(true))
            return;
        if (!onReply_)
            return;
        postToMain([messenger = messenger_, channel = channel_, onReply = std::move(onReply_),
                    reply = std::move(reply)]() mutable {
            // The sender's messenger is gone: nobody is waiting for this.
            if (!messenger.lock())
                return;
            runGuarded("reply callback", channel, [&] { onReply(std::move(reply)); });
        });
    }

private:
    std::weak_ptr<MessengerState> messenger_;
    std::string channel_;
    TakingReplyCallback onReply_;
    std::atomic<bool> replied_{false};
};

class InProcessMessenger final : public BinaryMessenger {
public:
    void send(const std::string& channel, Bytes message, ReplyCallback onReply) override
    {
        // An empty callback must stay empty: wrapped, it would test as set and then throw when
        // called.
        TakingReplyCallback taking;
        if (onReply)
            taking = [onReply = std::move(onReply)](Bytes reply) { onReply(reply); };
        sendTakingReply(channel, std::move(message), std::move(taking));
    }

    void sendTakingReply(const std::string& channel, Bytes message, TakingReplyCallback onReply) override
    {
        std::weak_ptr<MessengerState> weak = state_;
        postToMain([weak, channel, message = std::move(message), onReply = std::move(onReply)]() mutable {
            auto state = weak.lock();
            if (!state)
                return;
            MessageHandler handler = state->handler(channel);
            // Built before the handler check, so that returning without a handler destroys it and
            // the sender gets its empty answer.
            auto reply = std::make_shared<QueuedReply>(weak, channel, std::move(onReply));
            // Released before the handler runs, so this job does not keep the table alive if the
            // handler destroys the messenger.
            state.reset();
            if (!handler)
                return;  // the reply, dropped unanswered, answers empty
            runGuarded("message handler", channel, [&] { handler(message, std::move(reply)); });
        });
    }

    void setMessageHandler(const std::string& channel, MessageHandler handler) override
    {
        MessageHandler previous;
        {
            std::lock_guard lock(state_->mutex);
            // The old entry has to be erased first, because emplace leaves an existing key's value
            // unchanged.
            auto it = state_->handlers.find(channel);
            if (it != state_->handlers.end()) {
                previous = std::move(it->second);
                state_->handlers.erase(it);
            }
            if (handler)
                state_->handlers.emplace(channel, std::move(handler));
        }
        // `previous` (and what it captured) is destroyed outside the lock.
    }

private:
    std::shared_ptr<MessengerState> state_ = std::make_shared<MessengerState>();
};

}  // namespace

std::shared_ptr<BinaryMessenger> createMessenger() { return std::make_shared<InProcessMessenger>(); }

}  // namespace engine
