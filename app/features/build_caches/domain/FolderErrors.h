#pragma once
// Failures of the folder scanner and of folder measuring.
#include <optional>
#include <stdexcept>
#include <string>

#include "app/features/build_caches/domain/GeneratedFolder.h"

namespace bn {

// Ends a scan when the cancel test answers true.
class FolderScanCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Folder scan cancelled"; }
};

// A file-system failure with a fixed message ("Outside granted location",
// "Selected folder is too large. Choose a smaller projects folder.",
// "Generated directory changed", "Folder changed during measurement").
class FolderFileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace folder_error_text {
inline constexpr const char* outsideGrant = "Outside granted location";
inline constexpr const char* tooLarge = "Selected folder is too large. Choose a smaller projects folder.";
inline constexpr const char* directoryChanged = "Generated directory changed";
inline constexpr const char* changedDuringMeasurement = "Folder changed during measurement";
}  // namespace folder_error_text

// Why a folder may not be removed now.
struct FolderRemovalRefusal {
    std::string message;                    // the sentence shown on the folder's card
    std::optional<GeneratedFolder> folder;  // the freshly measured folder, when there is one
    bool gone = false;                      // the folder no longer exists
};

namespace removal_refusal_text {
inline constexpr const char* incompleteScan = "Incomplete scan. Scan this location again.";
inline constexpr const char* gone = "No longer available at this location.";
inline constexpr const char* incompleteReview = "Some contents could not be checked. Review folder access.";
inline constexpr const char* locationChanged = "Folder access or location changed. Scan again.";
inline constexpr const char* unverifiable = "Could not verify this folder. Check access and scan again.";
inline constexpr const char* changedSinceScan =
    "Changed since scan. Updated size shown. Close active builds and select again.";
}  // namespace removal_refusal_text

}  // namespace bn
