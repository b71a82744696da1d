#pragma once
// The simulated phone host of the contacts channel "app.brightnook/contacts",
// served on a real messenger over an address book held in memory (read from a
// contacts file by the program, set directly by tests). Replies always arrive
// later on the main thread (the messenger queues them).
//
//   auto messenger = engine::createMessenger();
//   phonesim::SimulatedContactsHost host(messenger);
//   host.setContacts("full", {{"1", "Ada", {"+41 44 123 45 67"}, {}}});
//   host.setOpener([](const std::string& id, std::function<void()> done) { ...; done(); });
//
// Tests may script a method instead of its normal answer:
//   host.script("scan").reply = engine::Value();     // a null reply
//   host.script("access").notImplemented = true;     // a host without contacts
//   host.script("scan").hold = true;                 // answer later: host.release("scan")
//
// "scan" with request = true while the access is "notDetermined" grants
// "full", as a phone does when the person allows it. "open" of an id the
// book does not hold answers the error "missing".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BinaryMessenger.h"
#include "engine/MethodCall.h"
#include "engine/MethodChannel.h"
#include "tools/phonesim/src/ContactsFile.h"

namespace phonesim {

// Shows a contact the app asked to open, as the phone's contacts application
// would, and calls done() once the person closed it; "open" answers then.
using ContactOpener = std::function<void(const std::string& id, std::function<void()> done)>;

class SimulatedContactsHost {
public:
    // How one method answers instead of its normal reply.
    struct Script {
        std::optional<engine::Value> reply;        // this value instead of the normal reply
        std::optional<engine::MethodError> error;  // an error reply
        bool notImplemented = false;               // no implementation
        bool hold = false;                         // keep the reply until release()
    };

    explicit SimulatedContactsHost(std::shared_ptr<engine::BinaryMessenger> messenger);
    ~SimulatedContactsHost();
    SimulatedContactsHost(const SimulatedContactsHost&) = delete;
    SimulatedContactsHost& operator=(const SimulatedContactsHost&) = delete;

    void setContacts(std::string access, std::vector<protocol::ContactItem> items);
    void setBook(ContactBook book) { book_ = std::move(book); }
    const ContactBook& book() const { return book_; }
    // Without an opener "open" answers at once.
    void setOpener(ContactOpener opener) { opener_ = std::move(opener); }

    // The phone's own edits (ContactBookEdits.h) on the held book.
    bool merge(const std::string& keep, const std::vector<std::string>& others);
    bool remove(const std::string& id);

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
    void open(const engine::MethodCall& call, engine::MethodReply& reply);

    std::shared_ptr<engine::BinaryMessenger> messenger_;
    engine::MethodChannel channel_;
    ContactBook book_;
    ContactOpener opener_;
    std::map<std::string, Script> scripts_;
    std::vector<std::pair<engine::MethodCall, engine::MethodReply>> held_;
    std::vector<engine::MethodCall> calls_;
};

}  // namespace phonesim
