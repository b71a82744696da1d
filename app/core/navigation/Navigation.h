#pragma once
// How a top-level page moves around the app without knowing the shell: the
// shell hands each page the named actions it offers, and a page factory
// builds the page from them.
//
//   PageFactory factory = [](const NavigationActions& go, QWidget* parent) -> QWidget* {
//       auto* page = new MyPage(parent);
//       page->onMore = go.openBuildCaches;   // may be empty: the shell offers no such move
//       return page;
//   };
#include <QWidget>
#include <functional>

namespace bn {

struct NavigationActions {
    std::function<void()> openBuildCaches;  // show "Build caches"
    std::function<void()> scanBuildCaches;  // show "Build caches" and raise its scan request
    std::function<void()> openCleanup;      // show "Cleanup"
};

using PageFactory = std::function<QWidget*(const NavigationActions&, QWidget* parent)>;

// The build-caches page takes these two properties from the shell:
// "scanRequest" (int, raised by one per request) and "reloadOnResume" (bool).
inline constexpr const char* kScanRequestProperty = "scanRequest";
inline constexpr const char* kReloadOnResumeProperty = "reloadOnResume";

}  // namespace bn
