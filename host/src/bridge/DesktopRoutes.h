#pragma once
// The handlers of the bridge's routes: each reads a call's arguments into the
// types of the handler behind it (the library, the folders, the grants, the
// system) and answers the call itself or returns the job for the worker
// (nullopt: not implemented).
#include <memory>

#include "engine/MethodChannel.h"
#include "engine/Value.h"
#include "host/src/bridge/BridgeMethods.h"

namespace bnhost {

class GrantStore;
class HostGrantMethods;
class HostSystemMethods;
class LibraryStopFlag;
class ScanProgressStream;

// What the handlers reach; all owned by the bridge.
struct RouteContext {
    GrantStore& access;
    LibraryStopFlag& stop;
    std::shared_ptr<ScanProgressStream> progress;
    LibraryMethods& library;
    FolderMethods& folders;
    HostGrantMethods& grants;
    HostSystemMethods& system;
    const std::string& mediaHome;  // the folder whose file system "storage" reports
};

namespace routes {

// Answered on the main thread.
void progressAvailable(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
void cancelLibrary(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
void beginLibrary(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
void revealInLibrary(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
void grantAccess(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
void storage(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
void localStatePath(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);
void openSystemTool(RouteContext&, const engine::Value& arguments, engine::MethodReply reply);

// Jobs for the worker.
std::optional<EncodedJob> loadLibrary(RouteContext&, const engine::Value& arguments);
std::optional<EncodedJob> scanLibrary(RouteContext&, const engine::Value& arguments);
std::optional<Job> hashInLibrary(RouteContext&, const engine::Value& arguments);
std::optional<EncodedJob> compareInLibrary(RouteContext&, const engine::Value& arguments);
std::optional<Job> saveLibrary(RouteContext&, const engine::Value& arguments);
std::optional<Job> saveLibraryWalk(RouteContext&, const engine::Value& arguments);
std::optional<Job> trashInLibrary(RouteContext&, const engine::Value& arguments);
std::optional<Job> deleteInLibrary(RouteContext&, const engine::Value& arguments);
std::optional<Job> restoreInLibrary(RouteContext&, const engine::Value& arguments);
std::optional<Job> load(RouteContext&, const engine::Value& arguments);
std::optional<Job> forgetAccess(RouteContext&, const engine::Value& arguments);
std::optional<Job> settingsNotice(RouteContext&, const engine::Value& arguments);
std::optional<Job> saveScan(RouteContext&, const engine::Value& arguments);
std::optional<Job> trashFolder(RouteContext&, const engine::Value& arguments);
std::optional<Job> deleteFolder(RouteContext&, const engine::Value& arguments);
std::optional<Job> restoreFolder(RouteContext&, const engine::Value& arguments);

}  // namespace routes
}  // namespace bnhost
