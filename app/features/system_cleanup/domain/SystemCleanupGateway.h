#pragma once
// Asks the host to open a system tool for cleanup outside the app: the
// Trash or Downloads folder in the file manager, or the storage tool. The
// tool names are protocol::system_tool.
#include <string>

#include "app/core/state/Future.h"

namespace bn {

class SystemCleanupGateway {
public:
    virtual ~SystemCleanupGateway() = default;
    // Completes once, on the main thread, with true when the tool was opened
    // and false when the host could not open it; a failed call (no host, no
    // such channel, a host error) completes with its error.
    virtual Future<bool> open(const std::string& tool) = 0;
};

}  // namespace bn
