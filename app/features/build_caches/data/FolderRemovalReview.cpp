// The folder scanner's check before a removal: the folder still is what its
// kind says, and measured again it is unchanged since the scan.
#include "app/features/build_caches/data/FolderScanner.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/features/build_caches/data/PosixFolder.h"
#include "app/features/build_caches/data/ProjectMarkers.h"
#include "base/Fd.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/Utf8.h"

namespace bn {

// Ties each kind to one place below its project. For project /w/app, a flutterBuild must be
// /w/app/build. Most kinds also need the project to pass a check of its type, and a kind without a
// rule is refused.
bool FolderScanner::allowed(const GeneratedFolder& folder) const
{
    const auto relative = relativeInside(folder.path, folder.project);
    if (!relative)
        return false;
    const std::string_view kind = folder.kind;
    const std::string_view projectName = lastComponent(folder.project);
    if (kind == folder_kind::flutterBuild)
        return *relative == "build" && isFlutterProject(folder.project);
    if (kind == folder_kind::dartCache)
        return *relative == ".dart_tool" && isFlutterProject(folder.project);
    // This cache belongs to no project, so it is accepted only directly below the granted root.
    if (kind == folder_kind::dartPubCache)
        return *relative == ".pub-cache" && folder.project == folder.root;
    if (kind == folder_kind::gradleCache)
        return *relative == "android/.gradle" && isFlutterProject(folder.project);
    if (kind == folder_kind::gradleBuild)
        return *relative == "build" && isGradleProject(folder.project);
    if (kind == folder_kind::gradleProjectCache)
        return *relative == ".gradle" && isGradleProject(folder.project);
    if (kind == folder_kind::xcodeBuild)
        return *relative == "build" && isXcodeProject(folder.project);
    // The shared Gradle folders are recognised by their names alone: /h/.gradle/caches gives
    // project name ".gradle" and relative path "caches".
    if (kind == folder_kind::gradleSharedCache)
        return projectName == ".gradle" && *relative == "caches";
    if (kind == folder_kind::gradleDownloads)
        return projectName == ".gradle" && *relative == "wrapper/dists";
    // True for DerivedData/App but not for DerivedData/App/Build, whose relative path contains a
    // slash.
    const bool directChild = relative->find('/') == std::string_view::npos;
    if (kind == folder_kind::xcodeDerivedData) {
        if (projectName != "DerivedData" || !directChild)
            return false;
        // Both entries are looked up through one descriptor, so they are found in the same folder
        // even if the path is renamed in between.
        fs::UniqueFd fd = fs::openFolderNoLinks(folder.path);
        return fd.valid() && posix::isRegularAt(fd.get(), "info.plist") && posix::isFolderAt(fd.get(), "Build");
    }
    if (kind == folder_kind::xcodeSharedCache)
        return projectName == "DerivedData" && directChild && isXcodeSharedCacheName(*relative);
    return false;
}

// Goes from cheap to costly: the scan's own result, then type and place, then a full new
// measurement. It does not compare the new stamp with the old one; bindForRemoval does.
std::variant<GeneratedFolder, FolderRemovalRefusal> FolderScanner::reviewForRemoval(const GeneratedFolder& folder) const
{
    namespace text = removal_refusal_text;
    if (!folder.complete)
        return FolderRemovalRefusal{text::incompleteScan, std::nullopt, false};
    try {
        struct stat st {};
        // lstat does not follow a link in the last component, so a link put in the folder's place
        // fails the S_ISDIR test below.
        if (::lstat(folder.path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return FolderRemovalRefusal{text::gone, std::nullopt, true};
            return FolderRemovalRefusal{text::unverifiable, std::nullopt, false};
        }
        if (!S_ISDIR(st.st_mode) || !allowed(folder))
            return FolderRemovalRefusal{text::locationChanged, std::nullopt, false};
        // Without callbacks this walk reports no progress and cannot be cancelled, so it blocks
        // its thread to the end. More entries than the limit make the result incomplete, which is
        // refused next.
        GeneratedFolder fresh =
            measureFolder(folder.root, folder.path, folder.project, folder.kind, {}, {}, limits_.entriesPerFolder);
        if (!fresh.complete)
            return FolderRemovalRefusal{text::incompleteReview, std::move(fresh), false};
        return fresh;
    } catch (const std::exception&) {
        // measureFolder throws when the folder is replaced while it is being walked; here that
        // becomes a refusal like the others.
        return FolderRemovalRefusal{text::unverifiable, std::nullopt, false};
    }
}

// Accepts only a folder that still matches the scan, and returns the new measurement, whose
// identity the removal can be bound to.
std::variant<GeneratedFolder, FolderRemovalRefusal> FolderScanner::bindForRemoval(const GeneratedFolder& folder) const
{
    auto review = reviewForRemoval(folder);
    if (std::holds_alternative<FolderRemovalRefusal>(review))
        return review;
    auto& fresh = std::get<GeneratedFolder>(review);
    // Without an identity of its own, the fresh one binds: it was taken with
    // the stamp that matched the scan.
    const bool sameFolder = !folder.identity || folder.identity == fresh.identity;
    // The stamp covers contents and times, the identity the directory itself: an equal stamp with
    // another inode is refused. A fresh measurement without an identity is refused too, since it
    // leaves nothing to bind to.
    if (fresh.stamp == folder.stamp && sameFolder && fresh.identity)
        return review;
    return FolderRemovalRefusal{removal_refusal_text::changedSinceScan, std::move(fresh), false};
}

// Costs a whole measurement as well, but keeps only the refusal; an empty result means that the
// folder passed.
std::optional<FolderRemovalRefusal> FolderScanner::checkRemoval(const GeneratedFolder& folder) const
{
    auto bound = bindForRemoval(folder);
    if (auto* refusal = std::get_if<FolderRemovalRefusal>(&bound))
        return std::move(*refusal);
    return std::nullopt;
}

}  // namespace bn
