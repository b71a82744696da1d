#pragma once
// The contacts gateway over the host's channel "app.brightnook/contacts".
#include <memory>

#include "app/features/contacts/domain/ContactsGateway.h"
#include "engine/BinaryMessenger.h"

namespace bn {

class NativeContactsGateway final : public ContactsGateway {
public:
    explicit NativeContactsGateway(std::shared_ptr<engine::BinaryMessenger> messenger);

    Future<QString> access() override;
    Future<ContactSnapshot> scan(bool request) override;
    Future<void> open(const QString& id) override;

    // Reads a "scan" reply; any null, wrong type or missing key is a Type error.
    static Result<ContactSnapshot> readSnapshot(const engine::Value& reply);

private:
    std::shared_ptr<engine::BinaryMessenger> messenger_;
};

}  // namespace bn
