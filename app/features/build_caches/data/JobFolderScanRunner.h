#pragma once
// The folder walk of the build-cache controller: FolderScanJob with one scanner.
#include <memory>

#include "app/features/build_caches/application/FolderScanRunner.h"
#include "app/features/build_caches/data/FolderScanner.h"

namespace bn {

class JobFolderScanRunner : public FolderScanRunner {
public:
    explicit JobFolderScanRunner(std::shared_ptr<const FolderScanner> scanner) : scanner_(std::move(scanner)) {}
    std::unique_ptr<FolderScanHandle> start(std::vector<FolderGrant> locations, ProgressCallback onProgress,
                                            FinishedCallback onFinished) override;

private:
    std::shared_ptr<const FolderScanner> scanner_;
};

}  // namespace bn
