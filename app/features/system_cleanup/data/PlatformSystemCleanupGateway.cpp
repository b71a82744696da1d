/*
 * Turns a tool name into one "open" call on the system channel and reads the reply through a
 * lambda that sorts it into true, false or an error. The messenger is kept from construction and
 * shared by later calls.
 */
#include "app/features/system_cleanup/data/PlatformSystemCleanupGateway.h"

#include "app/services/HostChannels.h"
#include "protocol/Channels.h"
#include "protocol/SystemMethods.h"

namespace bn {

PlatformSystemCleanupGateway::PlatformSystemCleanupGateway(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger))
{}

Future<bool> PlatformSystemCleanupGateway::open(const std::string& tool)
{
    return invokeHostMethodAndRead<bool>(messenger_, protocol::kSystemChannel, protocol::system_method::open,
                                         engine::Map{{protocol::system_key::tool, tool}},
                                         [](const engine::Value& reply) -> Result<bool> {
                                             if (reply.isNull())
                                                 return false;
                                             // The optional keeps a false reply apart from one of
                                             // another type: false is returned as a value, while a
                                             // text falls through to the error.
                                             if (const std::optional<bool> opened = reply.asBool())
                                                 return *opened;
                                             return Error::type(QStringLiteral("The open reply must be a boolean"));
                                         });
}

}  // namespace bn
