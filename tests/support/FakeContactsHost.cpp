/*
 * Answers the app's contacts calls over a real method channel and keeps a record of them for the
 * tests. An incoming call goes through handle(), which records it and then either parks it with
 * its reply or passes it to answer(). The answer comes from the script for that method or, failing
 * that, from the stored access text and contacts. release() sends parked calls through the same
 * answer(), so a script or contact list changed in the meantime shapes the late reply.
 */
#include "tests/support/FakeContactsHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "protocol/Channels.h"
#include "protocol/ContactsMethods.h"

namespace bntest {

namespace {

// An empty array gives an empty vector, which is valid; nullopt means the value was no array or
// held something other than text.
std::optional<std::vector<std::string>> texts(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<std::string> out;
    for (const auto& entry : value.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        out.push_back(entry.toString().toStdString());
    }
    return out;
}

}  // namespace

FakeContactsHost::FakeContactsHost(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger)), channel_(messenger_, protocol::kContactsChannel)
{
    channel_.setMethodCallHandler(
        [this](const engine::MethodCall& call, engine::MethodReply reply) { handle(call, std::move(reply)); });
}

FakeContactsHost::~FakeContactsHost()
{
    // The messenger is shared and can outlive this object, while the handler captures `this`, so
    // the handler is taken off first.
    channel_.setMethodCallHandler({});
}

void FakeContactsHost::setContacts(std::string access, std::vector<protocol::ContactItem> items)
{
    access_ = std::move(access);
    items_ = std::move(items);
}

bool FakeContactsHost::loadJson(const QByteArray& json)
{
    // Text that does not parse gives an empty object, which the shape check below turns into
    // false.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    if (!root.value(QStringLiteral("access")).isString() || !root.value(QStringLiteral("items")).isArray())
        return false;
    // Filled locally and stored after the last entry passes, so a bad third contact leaves the old
    // list whole.
    std::vector<protocol::ContactItem> items;
    for (const auto& entry : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = entry.toObject();
        auto phones = texts(item.value(QStringLiteral("phones")));
        auto emails = texts(item.value(QStringLiteral("emails")));
        if (!item.value(QStringLiteral("id")).isString() || !item.value(QStringLiteral("name")).isString() || !phones ||
            !emails)
            return false;
        items.push_back({item.value(QStringLiteral("id")).toString().toStdString(),
                         item.value(QStringLiteral("name")).toString().toStdString(), std::move(*phones),
                         std::move(*emails)});
    }
    setContacts(root.value(QStringLiteral("access")).toString().toStdString(), std::move(items));
    return true;
}

void FakeContactsHost::release(const std::string& method)
{
    // The list is moved out and rebuilt from the calls that do not match, which keeps their
    // arrival order.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [call, reply] : held) {
        if (method.empty() || call.method == method)
            answer(call, reply);
        else
            held_.emplace_back(std::move(call), std::move(reply));
    }
}

std::size_t FakeContactsHost::callCount(const std::string& method) const
{
    std::size_t count = 0;
    for (const auto& call : calls_)
        count += call.method == method ? 1 : 0;
    return count;
}

std::vector<std::string> FakeContactsHost::openedIds() const
{
    std::vector<std::string> ids;
    for (const auto& call : calls_) {
        const engine::Value* id = call.method == protocol::contacts_method::open ? call.arguments.find("id") : nullptr;
        if (id && id->asString())
            ids.push_back(*id->asString());
    }
    return ids;
}

void FakeContactsHost::handle(const engine::MethodCall& call, engine::MethodReply reply)
{
    // Recorded before the hold check, so calls() and callCount() include calls still waiting for a
    // reply.
    calls_.push_back(call);
    if (scripts_[call.method].hold) {
        held_.emplace_back(call, std::move(reply));
        return;
    }
    answer(call, reply);
}

void FakeContactsHost::answer(const engine::MethodCall& call, engine::MethodReply& reply)
{
    // The order decides when several fields are set: notImplemented beats error, and error beats
    // reply.
    const Script& script = scripts_[call.method];
    if (script.notImplemented)
        return reply.notImplemented();
    if (script.error)
        return reply.error(script.error->code, script.error->message, script.error->details);
    if (script.reply)
        return reply.success(*script.reply);
    if (call.method == protocol::contacts_method::access)
        return reply.success(access_);
    if (call.method == protocol::contacts_method::scan) {
        engine::List items;
        for (const auto& item : items_)
            items.push_back(item.toValue());
        return reply.success(engine::Map{{protocol::contacts_key::access, access_}, {protocol::contacts_key::items, items}});
    }
    // Succeeds without a value for whatever id was sent; openedIds() tells which one.
    if (call.method == protocol::contacts_method::open)
        return reply.success();
    reply.notImplemented();
}

}  // namespace bntest
