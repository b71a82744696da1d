#pragma once
// The programs running now, as the paths an application entry may have: for
// every process, its executable (/proc/PID/exe) and, for a process started
// from an AppImage, the AppImage its environment names (APPIMAGE=...). Read
// on the calling thread (the worker); processes of other users whose
// executable or environment cannot be read are left out.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bnhost::library {

using RunningApps = std::function<std::vector<std::string>()>;

// The value of APPIMAGE in an environment block ("NAME=value" entries, each
// ended by a NUL), or nullopt.
std::optional<std::string> appImageOfEnvironment(std::string_view environ);

// Reads /proc under `procRoot`; `extra` paths are always added (hostctl
// --running).
RunningApps runningFromProc(std::vector<std::string> extra = {}, std::string procRoot = "/proc");

}  // namespace bnhost::library
