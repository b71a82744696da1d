/*
 * Answers which platform the app behaves as and derives the wording and storage choice from it.
 * The functions without a platform argument go through targetPlatform(), so one override switches
 * the desktop test, the store choice and the storage texts together.
 */
#include "app/core/platform/Platform.h"

#include <utility>

namespace bn {
namespace {
// Process-wide and unguarded by any lock, so set it before code that reads the platform.
std::optional<TargetPlatform> platformOverride;
}

TargetPlatform targetPlatform()
{
    if (platformOverride)
        return *platformOverride;
#if defined(Q_OS_MACOS)
    return TargetPlatform::MacOS;
#elif defined(Q_OS_WIN)
    return TargetPlatform::Windows;
#else
    // Any host that is neither macOS nor Windows counts as Linux, and so as desktop.
    return TargetPlatform::Linux;
#endif
}

void setTargetPlatformForTesting(std::optional<TargetPlatform> platform) { platformOverride = platform; }

bool isDesktopPlatform() { return isDesktopTarget(targetPlatform()); }

std::optional<TargetPlatform> targetPlatformNamed(const QString& name)
{
    static const std::pair<const char*, TargetPlatform> names[] = {
        {"linux", TargetPlatform::Linux},     {"macos", TargetPlatform::MacOS}, {"windows", TargetPlatform::Windows},
        {"android", TargetPlatform::Android}, {"ios", TargetPlatform::IOS},     {"fuchsia", TargetPlatform::Fuchsia}};
    // The match is exact and case-sensitive: "macos" gives MacOS, while "macOS" falls through to
    // nullopt.
    for (const auto& [text, platform] : names)
        if (name == QLatin1String(text))
            return platform;
    return std::nullopt;
}

bool isDesktopTarget(TargetPlatform platform)
{
    switch (platform) {
    case TargetPlatform::Linux:
    case TargetPlatform::MacOS:
    case TargetPlatform::Windows:
        return true;
    // A newly added platform lands here and counts as a phone until it is listed above.
    default:
        return false;
    }
}

bool usesFileLocalStore() { return isDesktopPlatform(); }

QString systemName() { return systemName(targetPlatform()); }
QString systemName(TargetPlatform platform)
{
    // There are just two wordings, so IOS and Fuchsia also read "Android".
    return isDesktopTarget(platform) ? QStringLiteral("Desktop") : QStringLiteral("Android");
}
QString desktopBinName() { return QStringLiteral("Trash"); }
QString desktopDeviceName() { return QStringLiteral("computer"); }
QString desktopDeviceNameCapitalized() { return QStringLiteral("Computer"); }
QString desktopFileManager() { return QStringLiteral("your file manager"); }

QString storageScopeDescription()
{
    if (isDesktopPlatform())
        return QStringLiteral(
            "Reports the volume that holds your home folder. Space reserved for the system is not counted.");
    return QStringLiteral(
        "Measures Android\u2019s data volume, including apps and shared data. Other OS partitions are excluded.");
}

}  // namespace bn
