/*
 * Answers the contacts calls that arrive on a messenger channel from an address book in memory. A
 * call is first recorded by handle, then either parked with its reply or passed to answer, which
 * tries the scripted outcomes before the normal ones. release sends parked calls through the same
 * step, so a script changed in the meantime shapes their replies. Access is part of the book: a
 * scan may raise it, and later calls see the new value.
 */
#include "tools/phonesim/src/SimulatedContactsHost.h"

#include <algorithm>
#include <utility>

#include "protocol/Channels.h"
#include "protocol/ContactsMethods.h"
#include "tools/phonesim/src/ContactBookEdits.h"

namespace phonesim {

SimulatedContactsHost::SimulatedContactsHost(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger)),
      channel_(messenger_, protocol::kContactsChannel)
{
    channel_.setMethodCallHandler(
        [this](const engine::MethodCall& call, engine::MethodReply reply) { handle(call, std::move(reply)); });
}

// The handler holds a bare `this` and the messenger is shared, so it is unhooked before the host
// goes away.
SimulatedContactsHost::~SimulatedContactsHost() { channel_.setMethodCallHandler({}); }

void SimulatedContactsHost::setContacts(std::string access, std::vector<protocol::ContactItem> items)
{
    book_ = {std::move(access), std::move(items)};
}

bool SimulatedContactsHost::merge(const std::string& keep, const std::vector<std::string>& others)
{
    return mergeContacts(book_, keep, others);
}

bool SimulatedContactsHost::remove(const std::string& id) { return deleteContact(book_, id); }

void SimulatedContactsHost::release(const std::string& method)
{
    // The list is moved out before the walk, because replies for other methods are put back into
    // held_, in their old order, and an answer may lead to new calls being held.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [call, reply] : held) {
        // `hold` is not looked at again here, so a method still set to hold is answered all the
        // same.
        if (method.empty() || call.method == method)
            answer(call, reply);
        else
            held_.emplace_back(std::move(call), std::move(reply));
    }
}

std::size_t SimulatedContactsHost::callCount(const std::string& method) const
{
    return std::size_t(
        std::count_if(calls_.begin(), calls_.end(), [&](const auto& call) { return call.method == method; }));
}

std::vector<std::string> SimulatedContactsHost::openedIds() const
{
    std::vector<std::string> ids;
    for (const auto& call : calls_) {
        // Takes any recorded open call with a text id, including ids the book does not hold and
        // calls still waiting for release.
        const engine::Value* id =
            call.method == protocol::contacts_method::open ? call.arguments.find(protocol::contacts_key::id) : nullptr;
        if (id && id->asString())
            ids.push_back(*id->asString());
    }
    return ids;
}

void SimulatedContactsHost::handle(const engine::MethodCall& call, engine::MethodReply reply)
{
    calls_.push_back(call);
    // Looking up a method that was never scripted adds an empty script, which leads to the normal
    // answer.
    if (scripts_[call.method].hold) {
        held_.emplace_back(call, std::move(reply));
        return;
    }
    answer(call, reply);
}

void SimulatedContactsHost::answer(const engine::MethodCall& call, engine::MethodReply& reply)
{
    const Script& script = scripts_[call.method];
    // When several outcomes are scripted, notImplemented wins over the error, and the error over
    // the fixed reply.
    if (script.notImplemented)
        return reply.notImplemented();
    if (script.error)
        return reply.error(script.error->code, script.error->message, script.error->details);
    if (script.reply)
        return reply.success(*script.reply);
    if (call.method == protocol::contacts_method::access)
        return reply.success(book_.access);
    if (call.method == protocol::contacts_method::scan) {
        const engine::Value* request = call.arguments.find(protocol::contacts_key::request);
        // Only an undetermined access is raised; any other value stays. This happens before the
        // reply is built, so the same scan already reports "full".
        if (request && request->asBool() && *request->asBool()
            && book_.access == protocol::contacts_access::notDetermined)
            book_.access = protocol::contacts_access::full;
        engine::List items;
        for (const auto& item : book_.items)
            items.push_back(item.toValue());
        return reply.success(
            engine::Map{{protocol::contacts_key::access, book_.access}, {protocol::contacts_key::items, items}});
    }
    if (call.method == protocol::contacts_method::open)
        return open(call, reply);
    reply.notImplemented();
}

void SimulatedContactsHost::open(const engine::MethodCall& call, engine::MethodReply& reply)
{
    const engine::Value* id = call.arguments.find(protocol::contacts_key::id);
    const bool known = id && id->asString()
                       && std::any_of(book_.items.begin(), book_.items.end(),
                                      [&](const auto& item) { return item.id == *id->asString(); });
    if (!known)
        return reply.error("missing", "No contact has this id.");
    if (!opener_)
        return reply.success();
    // std::function may copy the callback, so the flag is shared between the copies: a second
    // done() is ignored and the reply is sent once.
    auto answered = std::make_shared<bool>(false);
    opener_(*id->asString(), [reply, answered]() mutable {
        if (!std::exchange(*answered, true))
            reply.success();
    });
}

}  // namespace phonesim
