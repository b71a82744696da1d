#pragma once
// Recognition of Flutter, Gradle and Xcode projects by their marker files.
// Every test works on an open folder descriptor and never follows a link; a
// missing, unreadable or unparsable marker answers false.
#include <string>
#include <string_view>
#include <vector>

#include "base/FolderListing.h"

namespace bn {

inline constexpr long kPubspecLimit = 1048576;

using bn::fs::FolderEntry;

// "pubspec.yaml" is a regular file of at most 1 MiB whose top-level map has
// dependencies -> flutter -> sdk equal to "flutter".
bool isFlutterProjectAt(int folderFd);
// One of "settings.gradle", "settings.gradle.kts", "build.gradle",
// "build.gradle.kts" is a regular file.
bool isGradleProjectAt(int folderFd);
// A folder "*.xcodeproj" holding a regular "project.pbxproj", or a folder
// "*.xcworkspace" holding a regular "contents.xcworkspacedata".
bool isXcodeProjectAt(int folderFd, const std::vector<FolderEntry>& entries);
bool isXcodeProjectAt(int folderFd);

// The same tests on a clean absolute folder path, reached without links.
bool isFlutterProject(const std::string& folder);
bool isGradleProject(const std::string& folder);
bool isXcodeProject(const std::string& folder);

// The caches Xcode shares between projects in DerivedData, by folder name
// ("ModuleCache.noindex", ...).
bool isXcodeSharedCacheName(std::string_view name);

// True when a listed entry is a folder: its d_type, or a status call (never
// following a link) when the file system left it DT_UNKNOWN.
bool isFolderEntry(int folderFd, const FolderEntry& entry);

}  // namespace bn
