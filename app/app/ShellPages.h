#pragma once
// How the shell gets its pages: one factory per destination, given the
// actions a page may call on the shell. Later features replace the defaults.
#include <QWidget>
#include <functional>

namespace bn {

struct ShellActions {
    std::function<void(int)> select;        // select a destination by index
    std::function<void()> scanBuildCaches;  // select "Build caches" and raise its scan request
};

using ShellPageFactory = std::function<QWidget*(const ShellActions&, QWidget* parent)>;

struct ShellPages {
    ShellPageFactory overview;     // "Overview" / "Home"
    ShellPageFactory cleanup;      // "Cleanup" / "Clean"
    ShellPageFactory buildCaches;  // "Build caches" (desktop only)
    ShellPageFactory settings;     // "Settings"

    // Empty placeholder pages for destinations whose screens are not there yet.
    static ShellPages placeholders();
};

// The build-caches page takes these two properties from the shell:
// "scanRequest" (int, raised by one per request) and "reloadOnResume" (bool).
inline constexpr const char* kScanRequestProperty = "scanRequest";
inline constexpr const char* kReloadOnResumeProperty = "reloadOnResume";

}  // namespace bn
