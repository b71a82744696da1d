#pragma once
// The app's platform test and the words that name platform things in texts.
#include <QString>
#include <optional>

namespace bn {

enum class TargetPlatform { Linux, MacOS, Windows, Android, IOS, Fuchsia };

// The platform the app runs on (Linux here), unless a test chose another.
TargetPlatform targetPlatform();
// Tests and the simulated phone host: run as another platform; nullopt restores the real one.
void setTargetPlatformForTesting(std::optional<TargetPlatform> platform);

// True on macOS, Windows and Linux: every top-level screen shows its desktop form.
bool isDesktopTarget(TargetPlatform platform);
bool isDesktopPlatform();  // isDesktopTarget(targetPlatform())
// The platform a loader asked for by name ("android", "ios", "linux", ...); nullopt for an unknown name.
std::optional<TargetPlatform> targetPlatformNamed(const QString& name);
// The narrower test of the local store choice: a file store where the host keeps
// the state file (Linux, macOS, Windows); phones keep their data in memory.
bool usesFileLocalStore();

// Platform words used inside sentences.
QString systemName();  // "Desktop" or "Android"
QString systemName(TargetPlatform platform);
QString desktopBinName();                // "Trash"
QString desktopDeviceName();             // "computer" (lower case inside a sentence)
QString desktopDeviceNameCapitalized();  // "Computer" (start of a sentence or label)
QString desktopFileManager();            // "your file manager"
QString storageScopeDescription();       // what the storage numbers cover

}  // namespace bn
