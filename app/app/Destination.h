#pragma once
#include <QString>
#include <vector>

namespace bn {

// One top-level destination of the shell: its label and line icons.
struct Destination {
    QString label;
    QString icon;
    QString selectedIcon;
};

// The destinations of this platform, in page order.
std::vector<Destination> shellDestinations();
// Index of "Cleanup" / "Clean".
inline constexpr int kCleanupIndex = 1;
// Index of "Build caches" on desktop systems.
inline constexpr int kBuildCachesIndex = 2;

}  // namespace bn
