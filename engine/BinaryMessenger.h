#pragma once
// Named-channel byte messaging between the host and the app in one process.
// Messages and replies are always delivered later on the Qt main thread
// (queued), never inside send(). A handler replies exactly once; later replies
// are ignored, and a reply object dropped without a reply answers empty
// (not implemented). A reply whose channel handler has gone is still delivered
// to the sender; a reply for a sender that has gone is dropped: messages and
// replies still queued when the messenger is destroyed are not delivered.
// send() and Reply::send() may be called from any thread; handlers and reply
// callbacks run on the main thread, and an exception they throw is caught
// and logged (an unanswered reply then answers empty).
#include <functional>
#include <memory>
#include <string>

#include "engine/Value.h"

namespace engine {

class Reply {
public:
    virtual ~Reply() = default;
    virtual void send(Bytes reply) = 0;  // first call wins
};
using ReplyPtr = std::shared_ptr<Reply>;

using MessageHandler = std::function<void(const Bytes& message, ReplyPtr reply)>;
using ReplyCallback = std::function<void(const Bytes& reply)>;
// A reply callback that takes the reply's bytes over (for large replies).
using TakingReplyCallback = std::function<void(Bytes reply)>;

class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    // Send a message on a channel; the callback (may be empty) gets the reply,
    // an empty reply when no handler is set for the channel.
    virtual void send(const std::string& channel, Bytes message, ReplyCallback onReply) = 0;
    // The same, handing the reply's bytes to the callback instead of lending
    // them: a reply of many megabytes is not copied on the main thread.
    virtual void sendTakingReply(const std::string& channel, Bytes message, TakingReplyCallback onReply)
    {
        send(channel, std::move(message), [onReply = std::move(onReply)](const Bytes& reply) { onReply(reply); });
    }
    // Set (or with an empty handler, clear) the handler of a channel.
    virtual void setMessageHandler(const std::string& channel, MessageHandler handler) = 0;
};

// The in-process messenger used by the host and the app.
std::shared_ptr<BinaryMessenger> createMessenger();

}  // namespace engine
