#pragma once
// A stand-in phone host for the contacts channel "app.brightnook/contacts",
// served on a real messenger, so the app's gateway, controller and screen run
// against real channel traffic. The contacts come as the simulated phone host
// reads them: {"access": text, "items": [{"id", "name", "phones", "emails"}]}.
//
//   auto messenger = engine::createMessenger();
//   bntest::FakeContactsHost host(messenger);
//   host.setContacts("full", {{"1", "Ada", {"+41 44 123 45 67"}, {}}});
//   host.script("scan").reply = engine::Value();     // a null reply
//   host.script("access").notImplemented = true;     // a host without contacts
//   host.script("scan").hold = true;                 // answer later: host.release("scan")
//
// Replies always arrive later on the main thread (the messenger queues them).
#include <QByteArray>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BinaryMessenger.h"
#include "engine/MethodCall.h"
#include "engine/MethodChannel.h"
#include "protocol/ContactItem.h"

namespace bntest {

class FakeContactsHost {
public:
    // How one method answers instead of its normal reply.
    struct Script {
        std::optional<engine::Value> reply;             // this value instead of the normal reply
        std::optional<engine::MethodError> error;       // an error reply
        bool notImplemented = false;                    // no implementation
        bool hold = false;                              // keep the reply until release()
    };

    explicit FakeContactsHost(std::shared_ptr<engine::BinaryMessenger> messenger);
    ~FakeContactsHost();
    FakeContactsHost(const FakeContactsHost&) = delete;
    FakeContactsHost& operator=(const FakeContactsHost&) = delete;

    void setContacts(std::string access, std::vector<protocol::ContactItem> items);
    // Reads {"access", "items"}; false (and nothing changed) when it has another shape.
    bool loadJson(const QByteArray& json);

    Script& script(const std::string& method) { return scripts_[method]; }
    // Sends the held replies of `method` (all methods when empty), oldest first.
    void release(const std::string& method = {});
    std::size_t heldCount() const { return held_.size(); }

    // Every call received, oldest first.
    const std::vector<engine::MethodCall>& calls() const { return calls_; }
    std::size_t callCount(const std::string& method) const;
    // The ids the app asked to open, oldest first.
    std::vector<std::string> openedIds() const;

private:
    void handle(const engine::MethodCall& call, engine::MethodReply reply);
    void answer(const engine::MethodCall& call, engine::MethodReply& reply);

    std::shared_ptr<engine::BinaryMessenger> messenger_;
    engine::MethodChannel channel_;
    std::string access_ = "full";
    std::vector<protocol::ContactItem> items_;
    std::map<std::string, Script> scripts_;
    std::vector<std::pair<engine::MethodCall, engine::MethodReply>> held_;
    std::vector<engine::MethodCall> calls_;
};

}  // namespace bntest
