#pragma once
// One folder of build output or developer cache offered for removal, and the
// folder item map that carries it over the desktop channel.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/utils/Result.h"
#include "engine/Value.h"
#include "protocol/FolderItem.h"

namespace bn {

// The category the Build caches page filters by.
enum class FolderCategory { Flutter, Gradle, Xcode };

// "Flutter", "Gradle" or "Xcode".
const char* folderCategoryLabel(FolderCategory category);

// The eleven kind labels.
namespace folder_kind {
inline constexpr std::string_view flutterBuild = "Flutter build";
inline constexpr std::string_view dartCache = "Dart cache";
inline constexpr std::string_view dartPubCache = "Dart pub cache";  // ~/.pub-cache, shared by every Dart project
inline constexpr std::string_view gradleCache = "Gradle cache";
inline constexpr std::string_view gradleBuild = "Gradle build";
inline constexpr std::string_view gradleProjectCache = "Gradle project cache";
inline constexpr std::string_view gradleSharedCache = "Gradle shared cache";
inline constexpr std::string_view gradleDownloads = "Gradle downloads";
inline constexpr std::string_view xcodeBuild = "Xcode build";
inline constexpr std::string_view xcodeDerivedData = "Xcode DerivedData";
inline constexpr std::string_view xcodeSharedCache = "Xcode shared cache";
}  // namespace folder_kind

// True for one of the eleven labels (exact, case included).
bool isGeneratedFolderKind(std::string_view kind);

// A generated folder. Plain value: lists of folders are matched by `path`, so
// there is deliberately no equality operator.
struct GeneratedFolder {
    std::string root;        // the granted location it was found under (absolute)
    std::string path;        // the folder itself: clean, absolute, strictly inside root
    std::string project;     // the folder that makes it what its kind says
    std::string kind;        // one of the eleven labels
    std::string stamp;       // "signature:files:bytes:mtime"; empty only for an unmeasured candidate
    std::int64_t bytes = 0;  // logical size of the regular files inside
    std::int64_t files = 0;  // regular files and symbolic links inside
    bool complete = false;   // every entry inside was visited and recorded
    // The folder as the measuring found it (device, inode, birth time); absent
    // in scans saved before it was kept. Every removal is bound to it.
    std::optional<protocol::ItemIdentity> identity;

    // Derived from the label alone: "Xcode…" -> Xcode, "Gradle…" -> Gradle, else Flutter.
    FolderCategory category() const;

    // The folder item map: "root", "path", "project", "kind", "bytes", "files",
    // "stamp", "complete", in this order, then the identity keys when known.
    engine::Value toJson() const;
    // The folder item of the removal methods (protocol::FolderItem), with
    // the identity when known.
    engine::Value toRemovalMap() const;

    // Reads one folder item. A missing or mistyped key (identity keys may be
    // absent together) fails with a Type error;
    // a folder that breaks the rules (root not a clean absolute path, path not
    // strictly inside root, unknown kind, negative bytes or files) fails with
    // the Format error "Invalid saved folder".
    static Result<GeneratedFolder> fromJson(const engine::Value& map);
};

}  // namespace bn
