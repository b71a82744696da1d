#pragma once
// The presence check on the local file system: lstat on a thread-pool thread.
#include "app/features/build_caches/application/PathPresence.h"

namespace bn {

class FileSystemPathPresence : public PathPresence {
public:
    void findMissing(std::vector<std::string> paths, std::function<void(std::set<std::string>)> done) override;
    // The synchronous check (exposed for tests).
    static bool missing(const std::string& path);
};

}  // namespace bn
