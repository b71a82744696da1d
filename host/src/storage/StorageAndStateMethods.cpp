#include "host/src/storage/StorageAndStateMethods.h"

#include "host/src/storage/HostPaths.h"
#include "host/src/storage/StorageNumbers.h"
#include "protocol/ErrorCodes.h"
#include "protocol/StorageReply.h"

namespace bnhost {

engine::MethodCallHandler storageAndStateMethods(std::string home)
{
    return [home = std::move(home)](const engine::MethodCall& call, engine::MethodReply reply) {
        if (call.method == protocol::media_method::localStatePath) {
            if (const auto path = localStatePath())
                reply.success(*path);
            else
                reply.error(protocol::error_code::unavailable, "Local settings are unavailable.");
        } else if (call.method == protocol::media_method::storage) {
            if (const auto numbers = storageNumbers(home))
                reply.success(
                    protocol::StorageReply{numbers->capacity, numbers->available, std::nullopt, "Computer storage"}
                        .toValue());
            else
                reply.error(protocol::error_code::unavailable, "Storage is unavailable.");
        } else {
            reply.notImplemented();
        }
    };
}

}  // namespace bnhost
