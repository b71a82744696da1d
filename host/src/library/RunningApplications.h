#pragma once
// The application bundles running now: for every process, /proc/<pid>/exe
// resolved to the nearest enclosing folder whose name ends with ".app". Read
// on the calling thread (the worker); processes of other users whose exe
// cannot be read are left out.
#include <functional>
#include <string>
#include <vector>

namespace bnhost::library {

using RunningApps = std::function<std::vector<std::string>()>;

// The nearest enclosing ".app" folder of an executable path, or "".
std::string enclosingBundle(const std::string& executable);

// Reads /proc; `extra` bundles are always added (hostctl --running).
RunningApps runningFromProc(std::vector<std::string> extra = {});

}  // namespace bnhost::library
