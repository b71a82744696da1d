/*
 * Holds the rules for a generated folder: which kind labels exist, which category a label falls
 * in, and how a folder becomes a map and is read back. toJson writes the full record for saving,
 * while toRemovalMap carries only what names the folder. fromJson first checks the type of the
 * required values and then the rules between them, so a folder it returns has a known kind, a
 * clean root and no negative counts.
 */
#include "app/features/build_caches/domain/GeneratedFolder.h"

#include <array>

#include "base/Paths.h"
#include "protocol/DesktopMethods.h"
#include "protocol/FolderItem.h"

namespace bn {

namespace {

// Has to list every label of folder_kind, as a kind missing here makes fromJson reject the saved
// folder. Keep the array size equal to the number of labels: a larger size would leave empty
// entries, and an empty kind would then pass.
constexpr std::array<std::string_view, 11> kKinds{
    folder_kind::flutterBuild,      folder_kind::dartCache,        folder_kind::dartPubCache,
    folder_kind::gradleCache,       folder_kind::gradleBuild,      folder_kind::gradleProjectCache,
    folder_kind::gradleSharedCache, folder_kind::gradleDownloads,  folder_kind::xcodeBuild,
    folder_kind::xcodeDerivedData,  folder_kind::xcodeSharedCache,
};

Error typeError(const char* key, const char* expected)
{
    return Error::type(
        QStringLiteral("Folder item \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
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
    // Flutter leaves the switch by `break` to share this return, which also gives a value outside
    // the enum a label.
    return "Flutter";
}

bool isGeneratedFolderKind(std::string_view kind)
{
    for (const auto k : kKinds)
        if (k == kind)
            return true;
    return false;
}

// Works by prefix, so a new label starting with "Xcode" or "Gradle" is sorted without a change
// here. Anything else counts as Flutter: "Dart pub cache" does, and so would an unknown or empty
// kind.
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
    namespace folder_key = protocol::folder_key;
    namespace saved_key = protocol::saved_folder_key;
    engine::Map map{
        {folder_key::root, root},
        {folder_key::path, path},
        {folder_key::project, project},
        {folder_key::kind, kind},
        {saved_key::bytes, engine::Value::integer(bytes)},
        {saved_key::files, engine::Value::integer(files)},
        {saved_key::stamp, stamp},
        {saved_key::complete, complete},
    };
    // The keys are left out altogether when the identity is unknown, which fromJson accepts.
    if (identity)
        protocol::addIdentityKeys(map, *identity);
    return engine::Value(std::move(map));
}

engine::Value GeneratedFolder::toRemovalMap() const
{
    return protocol::FolderItem{root, path, project, kind, identity}.toValue();
}

Result<GeneratedFolder> GeneratedFolder::fromJson(const engine::Value& map)
{
    if (!map.isMap())
        return Error::type(QStringLiteral("Folder item must be a map"));
    GeneratedFolder folder;
    // Pairs each required key with the member it fills, so one loop can check and copy them all.
    // The pointers refer to the local `folder`, which outlives the loop.
    const std::pair<const char*, std::string*> texts[] = {
        {protocol::folder_key::root, &folder.root},         {protocol::folder_key::path, &folder.path},
        {protocol::folder_key::project, &folder.project},   {protocol::folder_key::kind, &folder.kind},
        {protocol::saved_folder_key::stamp, &folder.stamp},
    };
    for (const auto& [key, target] : texts) {
        const engine::Value* v = map.find(key);
        const std::string* s = v ? v->asString() : nullptr;
        if (!s)
            return typeError(key, "text");
        *target = *s;
    }
    const std::pair<const char*, std::int64_t*> numbers[] = {{protocol::saved_folder_key::bytes, &folder.bytes},
                                                             {protocol::saved_folder_key::files, &folder.files}};
    for (const auto& [key, target] : numbers) {
        const engine::Value* v = map.find(key);
        const auto n = v ? v->asInt() : std::nullopt;
        if (!n)
            return typeError(key, "an integer");
        *target = *n;
    }
    const auto identity = protocol::identityKeysOf(map);
    if (!identity)
        return Error::type(QStringLiteral("Folder item identity must be integers"));
    folder.identity = *identity;
    const engine::Value* complete = map.find(protocol::saved_folder_key::complete);
    // A missing or non-boolean value reads as false, so the folder counts as incomplete instead of
    // failing the whole item.
    folder.complete = complete && complete->asBool() == std::optional<bool>(true);

    // Runs last because it compares values with each other, which needs all of them read. Zero
    // bytes and zero files are allowed, as for an empty folder.
    if (!isCleanAbsolutePath(folder.root) || !isStrictlyInside(folder.path, folder.root)
        || !isGeneratedFolderKind(folder.kind) || folder.bytes < 0 || folder.files < 0)
        return Error::format(QStringLiteral("Invalid saved folder"));
    return folder;
}

}  // namespace bn
