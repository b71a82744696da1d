/*
 * Describes one generated folder: which kinds are known, which category a kind belongs to, and how
 * the folder is written to and read from a map. toJson() and fromJson() use the same keys, while
 * toRemovalMap() produces the shorter form sent with a removal request.
 */
#include "app/features/desktop/domain/GeneratedFolder.h"

#include <array>

#include "base/Paths.h"

namespace bn {

namespace {

// The accepted kinds. A kind missing from this list makes fromJson() reject the saved folder. The
// array size must match the number of entries, since unfilled places would be empty names that
// match an empty kind.
constexpr std::array<std::string_view, 10> kKinds{
    folder_kind::flutterBuild,      folder_kind::dartCache,         folder_kind::gradleCache,
    folder_kind::gradleBuild,       folder_kind::gradleProjectCache, folder_kind::gradleSharedCache,
    folder_kind::gradleDownloads,   folder_kind::xcodeBuild,        folder_kind::xcodeDerivedData,
    folder_kind::xcodeSharedCache,
};

Error typeError(const char* key, const char* expected)
{
    return Error::type(QStringLiteral("Folder item \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

}  // namespace

const char* folderCategoryLabel(FolderCategory category)
{
    switch (category) {
    case FolderCategory::Xcode:
        return "Xcode";
    case FolderCategory::Gradle:
        return "Gradle";
    case FolderCategory::Flutter:
        break;
    }
    // Outside the switch so that a value beyond the named categories still gets a label.
    return "Flutter";
}

bool isGeneratedFolderKind(std::string_view kind)
{
    for (const auto k : kKinds)
        if (k == kind)
            return true;
    return false;
}

// Decided by a case-sensitive prefix of the kind. Whatever starts with neither "Xcode" nor
// "Gradle" counts as Flutter, so a new family of kinds needs its own test here.
FolderCategory GeneratedFolder::category() const
{
    const std::string_view k = kind;
    if (k.starts_with("Xcode"))
        return FolderCategory::Xcode;
    if (k.starts_with("Gradle"))
        return FolderCategory::Gradle;
    return FolderCategory::Flutter;
}

engine::Value GeneratedFolder::toJson() const
{
    return engine::Map{
        {"root", root},
        {"path", path},
        {"project", project},
        {"kind", kind},
        {"bytes", engine::Value::integer(bytes)},
        {"files", engine::Value::integer(files)},
        {"stamp", stamp},
        {"complete", complete},
    };
}

engine::Value GeneratedFolder::toRemovalMap() const
{
    // Carries what names the folder but leaves out size, file count, stamp and completeness.
    return engine::Map{{"path", path}, {"project", project}, {"kind", kind}, {"root", root}};
}

Result<GeneratedFolder> GeneratedFolder::fromJson(const engine::Value& map)
{
    if (!map.isMap())
        return Error::type(QStringLiteral("Folder item must be a map"));
    GeneratedFolder folder;
    const std::pair<const char*, std::string*> texts[] = {
        {"root", &folder.root}, {"path", &folder.path}, {"project", &folder.project},
        {"kind", &folder.kind}, {"stamp", &folder.stamp},
    };
    // These five texts are required, and the first one missing or mistyped is named in the error.
    for (const auto& [key, target] : texts) {
        const engine::Value* v = map.find(key);
        const std::string* s = v ? v->asString() : nullptr;
        if (!s)
            return typeError(key, "text");
        *target = *s;
    }
    const std::pair<const char*, std::int64_t*> numbers[] = {{"bytes", &folder.bytes}, {"files", &folder.files}};
    for (const auto& [key, target] : numbers) {
        const engine::Value* v = map.find(key);
        const auto n = v ? v->asInt() : std::nullopt;
        if (!n)
            return typeError(key, "an integer");
        *target = *n;
    }
    const engine::Value* complete = map.find("complete");
    // Absent or not a boolean reads as false, so a folder counts as complete only when the map
    // says so.
    folder.complete = complete && complete->asBool() == std::optional<bool>(true);

    // Types are right by now; this checks the values. With root "/h/proj", the path
    // "/h/proj/build" passes, while "/h/proj" and "/h/proj2" fail. Zero bytes and zero files are
    // allowed.
    if (!isCleanAbsolutePath(folder.root) || !isStrictlyInside(folder.path, folder.root) ||
        !isGeneratedFolderKind(folder.kind) || folder.bytes < 0 || folder.files < 0)
        return Error::format(QStringLiteral("Invalid saved folder"));
    return folder;
}

}  // namespace bn
