/*
 * Answers the media-channel methods that need only the local file system: it picks by method name,
 * asks a helper for an optional value, and replies once on whichever branch runs.
 */
#include "host/src/storage/MediaHandler.h"

#include "host/src/storage/HostPaths.h"
#include "host/src/storage/StorageNumbers.h"

namespace bnhost {

engine::MethodCallHandler mediaHandler(std::string home)
{
    // The closure owns its copy of the folder name, so the handler stays valid after the caller's
    // string is gone.
    return [home = std::move(home)](const engine::MethodCall& call, engine::MethodReply reply) {
        if (call.method == "localStatePath") {
            if (const auto path = localStatePath())
                reply.success(*path);
            else
                reply.error("unavailable", "Local settings are unavailable.");
        } else if (call.method == "storage") {
            // Read again on each call, so the figures follow the disk.
            if (const auto numbers = storageNumbers(home))
                reply.success(engine::Value(engine::Map{
                    {"capacity", engine::Value(numbers->capacity)},
                    {"available", engine::Value(numbers->available)},
                    {"label", "Computer storage"},
                }));
            else
                reply.error("unavailable", "Storage is unavailable.");
        } else {
            reply.notImplemented();
        }
    };
}

}  // namespace bnhost
