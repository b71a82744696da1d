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

// The reviews of the desktop library a page may open (openLibraryReview).
namespace library_review {
inline const QString duplicates = QStringLiteral("duplicates");
inline const QString large = QStringLiteral("large");
inline const QString inactive = QStringLiteral("inactive");
inline const QString apps = QStringLiteral("apps");
inline const QString downloads = QStringLiteral("downloads");  // large files limited to Downloads
}  // namespace library_review

struct NavigationActions {
    std::function<void()> openBuildCaches;  // show "Build caches"
    std::function<void()> scanBuildCaches;  // show "Build caches" and raise its scan request
    std::function<void()> openCleanup;      // show "Cleanup"
    // Show a review of the desktop library (a library_review name) over the
    // current destination, with a back button that returns to it.
    std::function<void(const QString& review)> openLibraryReview;
};

using PageFactory = std::function<QWidget*(const NavigationActions&, QWidget* parent)>;
// A page shown over a destination: built for one review name, with the
// action that closes it. Null for a name it does not know.
using ReviewPageFactory = std::function<QWidget*(const QString& review, std::function<void()> back, QWidget* parent)>;

// The build-caches page takes these two properties from the shell:
// "scanRequest" (int, raised by one per request) and "reloadOnResume" (bool).
inline constexpr const char* kScanRequestProperty = "scanRequest";
inline constexpr const char* kReloadOnResumeProperty = "reloadOnResume";

}  // namespace bn
