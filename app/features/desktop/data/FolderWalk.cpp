// The folder scanner's walk: the start folders of each grant, the project
// candidates found on the way, the shared caches of the home folder and the
// merged result.
#include "app/features/desktop/data/FolderScanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "app/features/desktop/data/PosixFolder.h"
#include "base/Fd.h"
#include "base/NoFollow.h"
#include "base/ResolvedPath.h"
#include "app/features/desktop/data/ProjectMarkers.h"
#include "base/Paths.h"
#include "base/Utf8.h"

namespace bn {

namespace {

// Names the walk does not enter. Skipping "build", ".gradle" and ".dart_tool" loses nothing,
// because collectCandidates looks for them from the project folder that holds them.
constexpr std::string_view kSkippedNames[] = {".git",  ".hg",     ".svn",   "node_modules", "Pods",       ".dart_tool",
                                              "build", ".gradle", ".idea",  "vendor",       ".xcodeproj", ".xcworkspace"};
// Used twice for a "developer" grant: as start folders under the home folder, and as the names its
// listing passes over so that none is started twice.
constexpr const char* kHomeFolders[] = {"Developer", "Development", "Projects",  "Code",  "code",     "src",
                                        "workspace", "work",        "AndroidStudioProjects", "Documents", "Desktop",
                                        "Downloads"};

// The relative path starts at the project folder and may have several parts, as "android/.gradle"
// does.
struct Candidate {
    const char* relative;
    std::string_view kind;
};
constexpr Candidate kFlutterCandidates[] = {{"build", folder_kind::flutterBuild},
                                            {".dart_tool", folder_kind::dartCache},
                                            {"android/.gradle", folder_kind::gradleCache}};
constexpr Candidate kGradleBuildCandidate{"build", folder_kind::gradleBuild};
constexpr Candidate kGradleCacheCandidate{".gradle", folder_kind::gradleProjectCache};
constexpr Candidate kXcodeCandidate{"build", folder_kind::xcodeBuild};

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The comparison is exact and case-sensitive: "build" is skipped, "Build" is walked. Bundles are
// matched by suffix because their names vary.
bool skippedByWalk(std::string_view name)
{
    if (name.starts_with('.') || endsWith(name, ".xcodeproj") || endsWith(name, ".xcworkspace") || endsWith(name, ".app"))
        return true;
    return std::find(std::begin(kSkippedNames), std::end(kSkippedNames), name) != std::end(kSkippedNames);
}

// A folder path, not following a final link.
bool isFolderPath(const std::string& path)
{
    // With lstat a link to a folder answers false, and so does a path that is missing or cannot be
    // read.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Which markers a listing may hold (the status calls then confirm them).
struct MarkerHints {
    bool pubspec = false;
    bool gradle = false;
    explicit MarkerHints(const std::vector<FolderEntry>& entries)
    {
        for (const auto& e : entries) {
            if (e.name == "pubspec.yaml")
                pubspec = true;
            else if (e.name == "settings.gradle" || e.name == "settings.gradle.kts" || e.name == "build.gradle" ||
                     e.name == "build.gradle.kts")
                gradle = true;
        }
    }
};

using FolderMap = std::unordered_map<std::string, GeneratedFolder>;

// True when the map holds `path` or one of its ancestors.
bool coveredBy(const FolderMap& map, const std::string& path)
{
    if (map.empty())
        return false;
    if (map.count(path))
        return true;
    // Cuts at slashes from the right: "/a/b/c" looks up "/a/b", then "/a", and stops before "/".
    // Whole parts are compared, so "/a/b" does not cover "/a/bc".
    for (auto pos = path.rfind('/'); pos != std::string::npos && pos > 0; pos = path.rfind('/', pos - 1))
        if (map.count(path.substr(0, pos)))
            return true;
    return false;
}

void sortLargestFirst(std::vector<GeneratedFolder>& folders)
{
    // The path breaks ties between equal sizes, so the order does not depend on the order in which
    // folders were found or hashed.
    std::sort(folders.begin(), folders.end(), [](const GeneratedFolder& a, const GeneratedFolder& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
    });
}

}  // namespace

// One scan: the callbacks, the cancel check and the folders found so far.
class FolderScanner::Run {
public:
    // checkFn_ and activityFn_ capture this, so a Run must stay where it was built and not be
    // copied or moved. It keeps references to the scanner and the callbacks, which must outlive
    // it.
    Run(const FolderScanner& scanner, const FolderScanCallbacks& callbacks)
        : scanner_(scanner), callbacks_(callbacks), checkFn_([this] { check(); })
    {
        if (callbacks_.onProgress)
            activityFn_ = [this](std::string_view path) { callbacks_.onProgress(path); };
    }

    void check() const
    {
        if (callbacks_.isCancelled && callbacks_.isCancelled())
            throw FolderScanCancelled();
    }
    // For places where a listing has just failed and a cancel must be told apart from an
    // unreadable folder.
    bool cancelled() const { return callbacks_.isCancelled && callbacks_.isCancelled(); }
    void progress(std::string_view path) const
    {
        if (callbacks_.onProgress)
            callbacks_.onProgress(path);
    }
    void walked(const std::string& path) const
    {
        if (callbacks_.onWalked)
            callbacks_.onWalked(path);
    }
    void skipped(const std::string& path) const
    {
        if (callbacks_.onSkipped)
            callbacks_.onSkipped(path);
    }

    // Measures one candidate; a failure other than cancelling drops it.
    std::optional<GeneratedFolder> measure(const std::string& root, const std::string& path,
                                           const std::string& project, std::string_view kind) const
    {
        if (!isValidUtf8(path)) {
            skipped(path);
            return std::nullopt;
        }
        try {
            // checkFn_ lets a cancel stop the measuring from within by throwing. The cancel is
            // passed on, while any other exception costs just this one candidate and is not
            // reported as skipped.
            return measureFolder(root, path, project, std::string(kind), checkFn_, activityFn_,
                                 scanner_.limits_.entriesPerFolder);
        } catch (const FolderScanCancelled&) {
            throw;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Walks depth first from root and returns the finds, largest first. It throws when root cannot
    // be resolved, lies outside the grant or holds too many folders. It reads known but does not
    // change it; merging is left to the caller.
    std::vector<GeneratedFolder> walk(const std::string& root, const std::string& locationPath) const
    {
        const auto resolved = fs::resolvedPath(root);
        const auto grant = normalizeAbsolutePath(locationPath);
        if (!resolved)
            throw FolderFileSystemError(std::strerror(errno));
        // Tested after links are resolved, so a start folder that is a link leading out of the
        // grant is refused, although its unresolved path looks inside.
        if (!grant || (*resolved != *grant && !isStrictlyInside(*resolved, *grant)))
            throw FolderFileSystemError(folder_error_text::outsideGrant);

        // Pairs of folder and depth, the start folder being depth 0. An explicit stack keeps deep
        // trees off the call stack, and a parent is handled before its children.
        std::vector<std::pair<std::string, int>> stack;
        stack.emplace_back(*resolved, 0);
        long visited = 0;
        std::vector<GeneratedFolder> found;
        FolderMap own;
        std::vector<FolderEntry> entries;
        while (!stack.empty()) {
            check();
            auto [folder, depth] = std::move(stack.back());
            stack.pop_back();
            fs::UniqueFd fd = fs::openFolderNoLinks(folder);
            // Other errors, such as a denied permission, go on with an invalid descriptor, so the
            // folder still counts towards the limit and can be reported as skipped below.
            if (!fd.valid() && (errno == ELOOP || errno == ENOTDIR || errno == ENOENT))
                continue;  // no longer reached without links: dropped silently
            progress(folder);
            // With a limit of 100, the 101st folder throws. Everything this walk has found is then
            // lost, and scanLocations reports the start folder as skipped.
            if (++visited > scanner_.limits_.foldersPerStart)
                throw FolderFileSystemError(folder_error_text::tooLarge);
            const bool listed = fd.valid() && listFolder(fd.get(), entries);
            // Done before the depth and listing tests, so a project at the depth limit, or one
            // that opens but cannot be listed, still has its folders measured.
            if (fd.valid())
                collectCandidates(fd.get(), folder, listed ? &entries : nullptr, *grant, own, found);
            // Children of a folder at the limit are not pushed. As this precedes the listing test,
            // an unreadable folder at that depth is not reported as skipped.
            if (depth >= kWalkDepthLimit)
                continue;
            if (!listed) {
                if (cancelled())
                    throw FolderScanCancelled();
                skipped(folder);
                continue;
            }
            for (const auto& entry : entries) {
                check();
                // The name test comes first because it needs no file system access.
                if (skippedByWalk(entry.name) || !isFolderEntry(fd.get(), entry))
                    continue;
                stack.emplace_back(joinPath(folder, entry.name), depth + 1);
            }
        }
        sortLargestFirst(found);
        return found;
    }

    // Folders found by earlier start folders and the shared caches.
    FolderMap known;

    // Adds one shared cache of the home folder (replacing an earlier entry).
    void add(const std::string& root, const std::string& path, const std::string& project, std::string_view kind)
    {
        check();
        // A program running from inside a cache keeps that cache out of the results: with the
        // program under DerivedData/X, the folder X is dropped. Links and missing folders are
        // dropped too, without a report.
        if (isStrictlyInside(scanner_.executable_, path) || !isFolderPath(path))
            return;
        // An entry without a measured size goes through allowed() first, so a refused folder is
        // not measured. The measured entry is then tested again before it is kept.
        GeneratedFolder candidate;
        candidate.root = root;
        candidate.path = path;
        candidate.project = project;
        candidate.kind = std::string(kind);
        candidate.complete = true;
        if (!scanner_.allowed(candidate))
            return;
        auto measured = measure(root, path, project, kind);
        // The shared-cache entry wins over one found earlier under the same path, so its root,
        // project and kind are the ones reported. Finds of the walks use try_emplace instead and
        // do not replace anything.
        if (measured && scanner_.allowed(*measured))
            known.insert_or_assign(path, std::move(*measured));
    }

private:
    // Finds out what kind of project the open folder is and measures its generated folders. Null
    // entries mean the listing failed; the markers are then probed directly, without hints.
    void collectCandidates(int fd, const std::string& folder, const std::vector<FolderEntry>* entries,
                           const std::string& locationPath, FolderMap& own, std::vector<GeneratedFolder>& found) const
    {
        bool flutter = false;
        bool gradle = false;
        if (entries) {
            const MarkerHints hints(*entries);
            flutter = hints.pubspec && isFlutterProjectAt(fd);
            gradle = hints.gradle && isGradleProjectAt(fd);
        } else {
            flutter = isFlutterProjectAt(fd);
            gradle = isGradleProjectAt(fd);
        }
        // "build" may belong to any of the three project kinds. Flutter takes it first, then
        // Gradle, then Xcode, so it is measured once and under one kind.
        const bool xcode = !flutter && !gradle && (entries ? isXcodeProjectAt(fd, *entries) : isXcodeProjectAt(fd));
        if (!flutter && !gradle && !xcode)
            return;

        auto consider = [&](const Candidate& candidate) {
            if (!posix::isFolderAt(fd, candidate.relative))
                return;
            std::string path = joinPath(folder, candidate.relative);
            // A path can come up twice in one walk: a Flutter project offers "android/.gradle",
            // and its "android" folder, as a Gradle project, offers ".gradle". The parent is
            // visited first, so the Flutter kind stays.
            if (isStrictlyInside(scanner_.executable_, path) || own.count(path) || coveredBy(known, path))
                return;  // holds the app itself, or already measured
            auto measured = measure(locationPath, path, folder, candidate.kind);
            if (!measured)
                return;
            // Copied into the map before the move into found; the other order would store an
            // emptied folder.
            own.emplace(path, *measured);
            found.push_back(std::move(*measured));
        };
        if (flutter)
            for (const auto& candidate : kFlutterCandidates)
                consider(candidate);
        if (gradle) {
            // In a project that is both, the Flutter list has already dealt with "build", so just
            // ".gradle" is added.
            if (!flutter)
                consider(kGradleBuildCandidate);
            consider(kGradleCacheCandidate);
        }
        if (xcode)
            consider(kXcodeCandidate);
    }

    const FolderScanner& scanner_;
    const FolderScanCallbacks& callbacks_;
    FolderCheck checkFn_;
    FolderActivity activityFn_;
};

// A single walk with nothing known beforehand. Its errors reach the caller, whereas scanLocations
// turns a failing start folder into a skipped one.
std::vector<GeneratedFolder> FolderScanner::scan(const std::string& root, const std::string& locationPath,
                                                 const FolderScanCallbacks& callbacks) const
{
    Run run(*this, callbacks);
    return run.walk(root, locationPath);
}

// Takes the grants in order and gathers their finds in run.known, so later walks do not measure
// again what is covered. A failed start folder costs only itself; a cancel throws and returns no
// partial result.
std::vector<GeneratedFolder> FolderScanner::scanLocations(const std::vector<DesktopLocation>& locations,
                                                          const FolderScanCallbacks& callbacks) const
{
    Run run(*this, callbacks);
    for (const auto& location : locations) {
        // Unavailable grants and other kinds are passed over without a skipped report.
        if (!location.available || (location.kind != "developer" && location.kind != "projects"))
            continue;
        run.check();
        // Grants come resolved from the host; one that is not a plain absolute
        // path (say with a trailing "/") is used in its normal form, so what
        // is found under it is also inside it.
        const std::optional<std::string> normalHome = normalizeAbsolutePath(location.path);
        if (!normalHome) {
            run.skipped(location.path);
            continue;
        }
        const std::string& home = *normalHome;
        std::vector<std::string> starts;
        if (location.kind == "developer") {
            for (const char* name : kHomeFolders)
                starts.push_back(joinPath(home, name));

            // Project folders directly in the home folder become start folders too.
            std::vector<FolderEntry> entries;
            fs::UniqueFd homeFd = fs::openFolderNoLinks(home);
            if (!homeFd.valid() || !listFolder(homeFd.get(), entries)) {
                if (run.cancelled())
                    throw FolderScanCancelled();
                run.skipped(home);
                // A failed listing may leave some entries behind. Clearing them keeps the loop
                // below from using a descriptor that may be invalid; the fixed start folders are
                // still walked.
                entries.clear();
            }
            for (const auto& entry : entries) {
                run.check();
                if (entry.name.starts_with('.'))
                    continue;
                const bool alreadyStart = std::find(std::begin(kHomeFolders), std::end(kHomeFolders), entry.name) !=
                                          std::end(kHomeFolders);
                if (alreadyStart || !isFolderEntry(homeFd.get(), entry))
                    continue;
                fs::UniqueFd child = fs::openFolderBelow(homeFd.get(), entry.name.c_str());
                // Only direct children with project markers become start folders, so other folders
                // of the home folder are not walked unless kHomeFolders names them.
                if (child.valid() &&
                    (isFlutterProjectAt(child.get()) || isGradleProjectAt(child.get()) || isXcodeProjectAt(child.get())))
                    starts.push_back(joinPath(home, entry.name));
            }

            // Xcode's DerivedData: every direct child.
            const std::string derivedData = joinPath(home, "Library/Developer/Xcode/DerivedData");
            // The shared caches are added before the walks, so that a project candidate lying
            // inside one is already covered and not measured twice.
            fs::UniqueFd ddFd = fs::openFolderNoLinks(derivedData);
            if (ddFd.valid()) {
                std::vector<FolderEntry> children;
                if (listFolder(ddFd.get(), children)) {
                    for (const auto& entry : children) {
                        run.check();
                        run.add(home, joinPath(derivedData, entry.name), derivedData,
                                isXcodeSharedCacheName(entry.name) ? folder_kind::xcodeSharedCache
                                                                   : folder_kind::xcodeDerivedData);
                    }
                } else {
                    if (run.cancelled())
                        throw FolderScanCancelled();
                    run.skipped(derivedData);
                }
            } else if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
                run.skipped(derivedData);
            }

            // Gradle's shared caches.
            const std::string gradleHome = joinPath(home, ".gradle");
            run.add(home, joinPath(gradleHome, "caches"), gradleHome, folder_kind::gradleSharedCache);
            run.add(home, joinPath(gradleHome, "wrapper/dists"), gradleHome, folder_kind::gradleDownloads);
        } else {
            starts.push_back(location.path);
        }

        for (const auto& start : starts) {
            run.check();
            // A home folder need not have every name in kHomeFolders, so absent ones are not
            // reported.
            if (!isFolderPath(start))
                continue;
            try {
                for (auto& folder : run.walk(start, home)) {
                    // The key is copied first because the folder, its path included, is moved from
                    // in the same call.
                    const std::string key = folder.path;
                    run.known.try_emplace(key, std::move(folder));
                }
                // Reached only when the walk ended without an exception, so a start folder is
                // reported either as walked or as skipped, not both.
                run.walked(start);
            } catch (const FolderScanCancelled&) {
                throw;
            } catch (const std::exception&) {
                run.skipped(start);
            }
        }
    }

    // Drop folders nested in another kept folder (shortest paths first).
    std::vector<GeneratedFolder> all;
    all.reserve(run.known.size());
    for (auto& [path, folder] : run.known)
        all.push_back(std::move(folder));
    // An outer folder has a shorter path than anything inside it, so one pass is enough:
    // "/h/p/build" is kept before "/h/p/build/x/build" is tested and dropped. Such pairs arise
    // when a later grant adds the outer folder.
    std::sort(all.begin(), all.end(), [](const GeneratedFolder& a, const GeneratedFolder& b) {
        return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
    });
    FolderMap kept;
    std::vector<GeneratedFolder> result;
    for (auto& folder : all) {
        if (coveredBy(kept, folder.path))
            continue;
        kept.emplace(folder.path, folder);
        result.push_back(std::move(folder));
    }
    // The order by path length served only the nesting test; callers get the largest folders
    // first, as from walk.
    sortLargestFirst(result);
    return result;
}

}  // namespace bn
