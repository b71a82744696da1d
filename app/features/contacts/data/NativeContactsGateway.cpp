/*
 * Sends the contacts calls over the host channel and turns the untyped replies into typed results.
 * The three calls share one helper that fixes the channel and takes a reader for the reply. The
 * access and scan readers report a wrong shape as a type error instead of filling in a default, so
 * a malformed reply cannot pass for an empty contact list.
 */
#include "app/features/contacts/data/NativeContactsGateway.h"

#include "app/services/HostChannels.h"
#include "protocol/Channels.h"
#include "protocol/ContactsMethods.h"

namespace bn {

namespace {

namespace method = protocol::contacts_method;
namespace key = protocol::contacts_key;

template <class T, class Read>
Future<T> call(const std::shared_ptr<engine::BinaryMessenger>& messenger, const char* method,
               const engine::Value& arguments, Read read)
{
    return invokeHostMethodAndRead<T>(messenger, protocol::kContactsChannel, method, arguments, read);
}

}  // namespace

NativeContactsGateway::NativeContactsGateway(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger))
{}

Future<QString> NativeContactsGateway::access()
{
    return call<QString>(messenger_, method::access, {}, [](const engine::Value& reply) -> Result<QString> {
        const std::string* text = reply.asString();
        if (!text)
            return Error::type(QStringLiteral("Contacts access must be text"));
        return QString::fromStdString(*text);
    });
}

Result<ContactSnapshot> NativeContactsGateway::readSnapshot(const engine::Value& reply)
{
    if (!reply.isMap())
        return Error::type(QStringLiteral("Contacts scan must be a map"));
    const engine::Value* access = reply.find(key::access);
    // A missing key and a value that is not text both end as null here, so the one check below
    // covers them.
    const std::string* accessText = access ? access->asString() : nullptr;
    if (!accessText)
        return Error::type(QStringLiteral("Contacts scan \"access\" must be text"));
    const engine::Value* items = reply.find(key::items);
    const engine::List* list = items ? items->asList() : nullptr;
    if (!list)
        return Error::type(QStringLiteral("Contacts scan \"items\" must be a list"));
    ContactSnapshot snapshot{QString::fromStdString(*accessText), {}};
    snapshot.items.reserve(list->size());
    for (const auto& item : *list) {
        auto record = ContactRecord::fromMap(item);
        // One unreadable record rejects the whole reply: with 3 items and a bad second one, the
        // first is discarded too, so a partial list is never returned as a complete one.
        if (!record)
            return record.error();
        snapshot.items.push_back(std::move(record).value());
    }
    return snapshot;
}

Future<ContactSnapshot> NativeContactsGateway::scan(bool request)
{
    return call<ContactSnapshot>(messenger_, method::scan, engine::Map{{key::request, request}}, &readSnapshot);
}

Future<void> NativeContactsGateway::open(const QString& id)
{
    // The reply's content is ignored, since open has no value to hand back.
    return call<void>(messenger_, method::open, engine::Map{{key::id, id.toStdString()}},
                      [](const engine::Value&) { return ok(); });
}

}  // namespace bn
