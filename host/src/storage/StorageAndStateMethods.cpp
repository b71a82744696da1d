/*
 * Turns the optional results of the path and storage helpers into channel replies: a value becomes
 * a success and nullopt the "unavailable" error, so each call replies exactly once.
 */
#include "host/src/storage/StorageAndStateMethods.h"

#include "host/src/storage/HostPaths.h"
#include "host/src/storage/StorageNumbers.h"
#include "protocol/ErrorCodes.h"
#include "protocol/StorageReply.h"

namespace bnhost {

void answerLocalStatePath(engine::MethodReply reply)
{
    if (const auto path = localStatePath())
        reply.success(*path);
    else
        reply.error(protocol::error_code::unavailable, "Local settings are unavailable.");
}

void answerStorage(const std::string& home, engine::MethodReply reply)
{
    // Free goes out beside available because used space is capacity less free.
    if (const auto numbers = storageNumbers(home))
        reply.success(protocol::StorageReply{numbers->capacity, numbers->available, std::nullopt, "Computer storage",
                                             numbers->free}
                          .toValue());
    else
        reply.error(protocol::error_code::unavailable, "Storage is unavailable.");
}

}  // namespace bnhost
