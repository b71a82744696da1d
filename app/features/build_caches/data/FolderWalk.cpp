// The folder scanner's walk: the start folders of each grant, the project
// candidates found on the way, the shared caches of the home folder and the
// merged result.
#include "app/features/build_caches/data/FolderScanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "app/features/build_caches/data/FolderScanTrace.h"
#include "app/features/build_caches/data/ParallelMeasure.h"
#include "app/features/build_caches/data/PosixFolder.h"
#include "app/features/build_caches/data/ProjectMarkers.h"
#include "base/Fd.h"
#include "base/FolderNames.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/UserFolders.h"
#include "base/Utf8.h"

namespace bn {

namespace {

// Compared as exact names, letter case included. The walk does not enter build or .gradle;
// collectCandidates reports them from the project folder that holds them.
constexpr std::string_view kSkippedNames[] = {".git",  ".hg",        ".svn",       "node_modules",
                                              "Pods",  ".dart_tool", "build",      ".gradle",
                                              ".idea", "vendor",     ".xcodeproj", ".xcworkspace"};
constexpr const char* kHomeFolders[] = {
    "Developer", "Development",           "Projects",  "Code",    "code",     "src", "workspace",
    "work",      "AndroidStudioProjects", "Documents", "Desktop", "Downloads"};

// A folder to look for in a project. relative starts at the project folder and may have several
// parts, as in android/.gradle.
struct Candidate {
    const char* relative;
    std::string_view kind;
};
constexpr Candidate kFlutterCandidates[] = {{"build", folder_kind::flutterBuild},
                                            {".dart_tool", folder_kind::dartCache},
                                            {"android/.gradle", folder_kind::gradleCache}};
// The same build folder has a different kind for each project type, so collectCandidates has to
// settle the type before it reports one.
constexpr Candidate kGradleBuildCandidate{"build", folder_kind::gradleBuild};
constexpr Candidate kGradleCacheCandidate{".gradle", folder_kind::gradleProjectCache};
constexpr Candidate kXcodeCandidate{"build", folder_kind::xcodeBuild};

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The length is tested first, because the subtraction would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The start folders of a home grant: its folders with the fixed names,
// matched ignoring ASCII case ("projects" is "Projects", "Code" and "code"
// name the same folders), each real folder once, in the order of the names,
// then the XDG Documents, Desktop and Downloads folders where they have other
// names. Without a listing of the home the names are taken as they are.
std::vector<std::string> homeStartFolders(const std::string& home, const std::vector<FolderEntry>* entries)
{
    std::vector<std::string> starts;
    for (const char* name : kHomeFolders) {
        if (!entries) {
            // Names that do not exist are harmless here: scanLocations passes over a start that is
            // not a folder.
            starts.push_back(joinPath(home, name));
            continue;
        }
        std::vector<std::string> matching;
        for (const auto& entry : *entries)
            if (fs::equalsIgnoringAsciiCase(entry.name, name))
                matching.push_back(joinPath(home, entry.name));
        // Sorting makes the order independent of the listing. With both Code and code in the home,
        // the name "Code" adds Code, then code, and the later name "code" adds nothing.
        std::sort(matching.begin(), matching.end());
        for (auto& path : matching)
            if (std::find(starts.begin(), starts.end(), path) == starts.end())
                starts.push_back(std::move(path));
    }
    // The Documents, Desktop and Downloads folders under their localised
    // names as well.
    const fs::UserFolders userFolders = fs::UserFolders::read(home);
    for (const fs::UserFolder which : {fs::UserFolder::documents, fs::UserFolder::desktop, fs::UserFolder::download})
        if (const auto& path = userFolders[which];
            path && std::find(starts.begin(), starts.end(), *path) == starts.end())
            starts.push_back(*path);
    return starts;
}

bool skippedByWalk(std::string_view name)
{
    // Only the children met during a walk go through this test; a start folder is walked whatever
    // its name.
    if (name.starts_with('.') || endsWith(name, ".xcodeproj") || endsWith(name, ".xcworkspace")
        || endsWith(name, ".app"))
        return true;
    return std::find(std::begin(kSkippedNames), std::end(kSkippedNames), name) != std::end(kSkippedNames);
}

// A folder path, not following a final link.
bool isFolderPath(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Which markers a listing may hold (the status calls then confirm them).
struct MarkerHints {
    bool pubspec = false;
    bool gradle = false;
    // Looks at names alone, so a folder called build.gradle raises the hint too. Xcode has no
    // hint, as its check takes the listing itself.
    explicit MarkerHints(const std::vector<FolderEntry>& entries)
    {
        for (const auto& e : entries) {
            if (e.name == "pubspec.yaml")
                pubspec = true;
            else if (e.name == "settings.gradle" || e.name == "settings.gradle.kts" || e.name == "build.gradle"
                     || e.name == "build.gradle.kts")
                gradle = true;
        }
    }
};

}  // namespace

// One scan: the callbacks, the cancel check, and where the walk's steps go:
// settled at once, or kept while the measurements run on other threads.
class FolderScanner::Run {
public:
    // hooks() runs before checkFn_, activityFn_ and pool_ are constructed. That works because its
    // lambdas capture this and read those members only when called. For the same reason a Run must
    // stay where it was built, and the scanner and callbacks, held by reference, must outlive it.
    Run(const FolderScanner& scanner, const FolderScanCallbacks& callbacks, bool parallel)
        : scanner_(scanner),
          callbacks_(callbacks),
          settler_(hooks()),
          checkFn_([this] { check(); })
    {
        if (parallel)
            pool_.emplace(scanner.limits_.threads, callbacks, scanner.limits_.entriesPerFolder);
        // Without a progress callback activityFn_ stays empty, and the measuring is handed an
        // empty function.
        if (callbacks_.onProgress)
            activityFn_ = [this](std::string_view path) { progress(path); };
    }

    void check()
    {
        if (cancelled())
            throw FolderScanCancelled();
    }
    // Once there is a pool, the cancel poll and the progress go through it. It was given the same
    // callbacks, and calling them directly from the walk could overlap with a call from a
    // measuring thread.
    bool cancelled()
    {
        if (pool_)
            return pool_->cancelled();
        return callbacks_.isCancelled && callbacks_.isCancelled();
    }
    void progress(std::string_view path)
    {
        if (pool_)
            pool_->progress(path);
        else if (callbacks_.onProgress)
            callbacks_.onProgress(path);
    }

    // For steps that carry only a path. Candidate and SharedCache steps need the root, project and
    // kind as well and go to report() directly.
    void step(FolderScanStep::Type type, const std::string& path)
    {
        FolderScanStep next;
        next.type = type;
        next.path = path;
        report(std::move(next));
    }
    void report(FolderScanStep next)
    {
        if (!pool_) {
            // Without a pool the folder is measured inside this call, so the walk goes on only
            // after the measurement is done.
            settler_.settle(next);
            return;
        }
        const bool measured =
            next.type == FolderScanStep::Type::Candidate || next.type == FolderScanStep::Type::SharedCache;
        // A path that is not UTF-8 is not submitted, since the settler skips it without asking for
        // a measurement. The submit comes before the move below, while next still holds its
        // strings.
        if (measured && isValidUtf8(next.path))
            pool_->submit(next);
        steps_.push_back(std::move(next));
    }

    // Settles the kept steps once every measurement is in.
    std::vector<GeneratedFolder> finish()
    {
        // The steps are settled in the order the walk reported them, not the order the
        // measurements ended, which keeps the result the same as without a pool. It also means
        // that onSkipped and onWalked are called only now in a parallel run, and not at all if the
        // scan was cancelled before.
        if (pool_) {
            pool_->finish();
            for (const auto& kept : steps_)
                settler_.settle(kept);
            steps_.clear();
        }
        return settler_.result();
    }
    std::vector<GeneratedFolder> startFolders() { return settler_.takeStartFolders(); }

    // Walks one start folder of the grant `locationPath`, reporting its candidates.
    void walk(const std::string& root, const std::string& locationPath)
    {
        // Links in the start path are resolved once, here, and the walk continues from the
        // resolved path. The grant is only normalised, so it has to be free of links already.
        const auto resolved = fs::resolvedPath(root);
        const auto grant = normalizeAbsolutePath(locationPath);
        if (!resolved)
            throw FolderFileSystemError(std::strerror(errno));
        // The start may be the grant itself or lie below it. With the grant /home/u, a start that
        // resolves to /mnt/p is refused.
        if (!grant || (*resolved != *grant && !isStrictlyInside(*resolved, *grant)))
            throw FolderFileSystemError(folder_error_text::outsideGrant);

        // Folders still to visit, each with its depth below the start, which has depth 0. The last
        // one added is visited first.
        std::vector<std::pair<std::string, int>> stack;
        stack.emplace_back(*resolved, 0);
        long visited = 0;
        std::vector<FolderEntry> entries;
        while (!stack.empty()) {
            check();
            auto [folder, depth] = std::move(stack.back());
            stack.pop_back();
            fs::UniqueFd fd = fs::openFolderNoLinks(folder);
            // Other errors, such as a denied permission, go on from here: the folder counts as
            // visited and is reported as skipped further down.
            if (!fd.valid() && (errno == ELOOP || errno == ENOTDIR || errno == ENOENT))
                continue;  // no longer reached without links: dropped silently
            progress(folder);
            // With a limit of 3, the fourth folder throws. In scanLocations that fails the whole
            // start, so the candidates it had found are dropped as well.
            if (++visited > scanner_.limits_.foldersPerStart)
                throw FolderFileSystemError(folder_error_text::tooLarge);
            const bool listed = fd.valid() && bn::fs::listFolder(fd.get(), entries) == 0;
            // Comes before the depth test, so a project at the depth limit is still found. A
            // folder that opens but cannot be listed is probed for its markers directly.
            if (fd.valid())
                collectCandidates(fd.get(), folder, listed ? &entries : nullptr, *grant);
            // Folders at depth 12 are checked for candidates but their children are not added to
            // the stack.
            if (depth >= kWalkDepthLimit)
                continue;
            if (!listed) {
                // Asked first, so that a listing that fails during a cancel ends the scan and is
                // not reported as a skipped folder.
                if (cancelled())
                    throw FolderScanCancelled();
                step(FolderScanStep::Type::Skipped, folder);
                continue;
            }
            for (const auto& entry : entries) {
                check();
                // The name test needs only the listing, so it comes before the test of what the
                // entry is.
                if (skippedByWalk(entry.name) || !isFolderEntry(fd.get(), entry))
                    continue;
                stack.emplace_back(joinPath(folder, entry.name), depth + 1);
            }
        }
    }

    // Adds one shared cache of the home folder (replacing an earlier entry).
    void add(const std::string& root, const std::string& path, const std::string& project, std::string_view kind)
    {
        check();
        // A cache that does not exist is passed over without a skip report, so a home without
        // Gradle or Dart adds nothing. One that holds the running program is left out too.
        if (isStrictlyInside(scanner_.executable_, path) || !isFolderPath(path))
            return;
        // Serves only to ask allowed() before the cost of measuring. The settler asks again with
        // the measured folder, since the place may have changed meanwhile.
        GeneratedFolder candidate;
        candidate.root = root;
        candidate.path = path;
        candidate.project = project;
        candidate.kind = std::string(kind);
        candidate.complete = true;
        if (!scanner_.allowed(candidate))
            return;
        report(FolderScanStep{FolderScanStep::Type::SharedCache, root, path, project, kind});
    }

private:
    FolderScanSettler::Hooks hooks()
    {
        FolderScanSettler::Hooks h;
        h.measure = [this](const FolderScanStep& step) -> std::optional<GeneratedFolder> {
            // A measurement the pool has ready is used; when take() gives nothing, the folder is
            // measured here, on the settling thread.
            if (pool_) {
                if (auto done = pool_->take(step))
                    return std::move(*done);
            }
            try {
                // The cancel is rethrown before the general handler can turn it into "not
                // measurable". Any other standard exception leaves this one folder out and lets
                // the scan go on.
                return measureFolder(step.root, step.path, step.project, std::string(step.kind), checkFn_, activityFn_,
                                     scanner_.limits_.entriesPerFolder);
            } catch (const FolderScanCancelled&) {
                throw;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
        h.allowed = [this](const GeneratedFolder& folder) { return scanner_.allowed(folder); };
        // The settler calls this hook without testing it, so it is set even when the caller gave
        // no onSkipped, and the test is made inside.
        h.skipped = [this](const std::string& path) {
            if (callbacks_.onSkipped)
                callbacks_.onSkipped(path);
        };
        h.walked = [this](const std::string& path) {
            if (callbacks_.onWalked)
                callbacks_.onWalked(path);
        };
        return h;
    }

    void collectCandidates(int fd, const std::string& folder, const std::vector<FolderEntry>* entries,
                           const std::string& locationPath)
    {
        bool flutter = false;
        bool gradle = false;
        // With a listing, the marker checks run only where a marker name was seen, which spares
        // most folders of a walk those checks. Without one, entries is null and each check has to
        // run.
        if (entries) {
            const MarkerHints hints(*entries);
            flutter = hints.pubspec && isFlutterProjectAt(fd);
            gradle = hints.gradle && isGradleProjectAt(fd);
        } else {
            flutter = isFlutterProjectAt(fd);
            gradle = isGradleProjectAt(fd);
        }
        // Xcode counts only when the folder is neither Flutter nor Gradle, so its build folder is
        // not reported a second time under another kind.
        const bool xcode = !flutter && !gradle && (entries ? isXcodeProjectAt(fd, *entries) : isXcodeProjectAt(fd));
        if (!flutter && !gradle && !xcode)
            return;

        // Reports one candidate if it exists as a folder and does not hold the running program.
        // The test goes through the open project folder, while the step carries the full path,
        // with the project folder as its project.
        auto consider = [&](const Candidate& candidate) {
            if (!posix::isFolderAt(fd, candidate.relative))
                return;
            std::string path = joinPath(folder, candidate.relative);
            if (isStrictlyInside(scanner_.executable_, path))
                return;  // holds the app itself
            report(
                FolderScanStep{FolderScanStep::Type::Candidate, locationPath, std::move(path), folder, candidate.kind});
        };
        if (flutter)
            for (const auto& candidate : kFlutterCandidates)
                consider(candidate);
        if (gradle) {
            // In a folder that is both, build belongs to Flutter: it reports build, .dart_tool,
            // android/.gradle and .gradle. A plain Gradle project reports build as gradleBuild,
            // and .gradle.
            if (!flutter)
                consider(kGradleBuildCandidate);
            consider(kGradleCacheCandidate);
        }
        if (xcode)
            consider(kXcodeCandidate);
    }

    const FolderScanner& scanner_;
    const FolderScanCallbacks& callbacks_;
    FolderScanSettler settler_;
    FolderCheck checkFn_;
    FolderActivity activityFn_;
    std::optional<ParallelMeasure> pool_;
    // Filled only when there is a pool. The order has to be kept, because settling a step depends
    // on the ones before it.
    std::vector<FolderScanStep> steps_;
};

std::vector<GeneratedFolder> FolderScanner::scan(const std::string& root, const std::string& locationPath,
                                                 const FolderScanCallbacks& callbacks) const
{
    // Runs without a pool whatever the thread limit, so each folder is settled by the time walk()
    // returns. StartDone is what hands the folders to startFolders(); an error from walk() leaves
    // before it and reaches the caller.
    Run run(*this, callbacks, false);
    run.step(FolderScanStep::Type::StartBegun, root);
    run.walk(root, locationPath);
    run.step(FolderScanStep::Type::StartDone, root);
    return run.startFolders();
}

// The start folders under the home folder: its usual project places and the
// projects directly in it; Xcode's DerivedData and Gradle's shared caches go
// straight into the run.
std::vector<std::string> FolderScanner::developerStarts(Run& run, const std::string& home)
{
    std::vector<FolderEntry> entries;
    fs::UniqueFd homeFd = fs::openFolderNoLinks(home);
    const bool listed = homeFd.valid() && bn::fs::listFolder(homeFd.get(), entries) == 0;
    if (!listed) {
        if (run.cancelled())
            throw FolderScanCancelled();
        run.step(FolderScanStep::Type::Skipped, home);
        // A listing that failed may have left some entries behind. Clearing them keeps the loop
        // below from running with a home folder that may not be open.
        entries.clear();
    }
    std::vector<std::string> starts = homeStartFolders(home, listed ? &entries : nullptr);

    // Project folders directly in the home folder become start folders too.
    for (const auto& entry : entries) {
        run.check();
        if (entry.name.starts_with('.'))
            continue;
        const std::string path = joinPath(home, entry.name);
        const bool alreadyStart = std::find(starts.begin(), starts.end(), path) != starts.end();
        if (alreadyStart || !isFolderEntry(homeFd.get(), entry))
            continue;
        // Opened below the already open home folder and not by its full path. Only a folder that
        // is itself a project is added: ~/app with markers becomes a start, ~/stuff that merely
        // contains a project does not.
        fs::UniqueFd child = fs::openFolderBelow(homeFd.get(), entry.name.c_str());
        if (child.valid()
            && (isFlutterProjectAt(child.get()) || isGradleProjectAt(child.get()) || isXcodeProjectAt(child.get())))
            starts.push_back(path);
    }

    // Xcode's DerivedData: every direct child.
    const std::string derivedData = joinPath(home, "Library/Developer/Xcode/DerivedData");
    fs::UniqueFd ddFd = fs::openFolderNoLinks(derivedData);
    if (ddFd.valid()) {
        std::vector<FolderEntry> children;
        if (bn::fs::listFolder(ddFd.get(), children) == 0) {
            // Plain files among the children need no test here, as add() drops what is not a
            // folder.
            for (const auto& entry : children) {
                run.check();
                run.add(
                    home, joinPath(derivedData, entry.name), derivedData,
                    isXcodeSharedCacheName(entry.name) ? folder_kind::xcodeSharedCache : folder_kind::xcodeDerivedData);
            }
        } else {
            if (run.cancelled())
                throw FolderScanCancelled();
            run.step(FolderScanStep::Type::Skipped, derivedData);
        }
    } else if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
        run.step(FolderScanStep::Type::Skipped, derivedData);
    }

    // Gradle's shared caches.
    const std::string gradleHome = joinPath(home, ".gradle");
    run.add(home, joinPath(gradleHome, "caches"), gradleHome, folder_kind::gradleSharedCache);
    run.add(home, joinPath(gradleHome, "wrapper/dists"), gradleHome, folder_kind::gradleDownloads);
    // Dart's shared package cache.
    run.add(home, joinPath(home, ".pub-cache"), home, folder_kind::dartPubCache);
    return starts;
}

std::vector<GeneratedFolder> FolderScanner::scanLocations(const std::vector<FolderGrant>& locations,
                                                          const FolderScanCallbacks& callbacks) const
{
    // With one thread there is no pool, and each folder is measured as it is found.
    Run run(*this, callbacks, limits_.threads > 1);
    for (const auto& location : locations) {
        if (!location.available || (location.kind != "developer" && location.kind != "projects"))
            continue;
        run.check();
        // Grants come resolved from the host; one that is not a plain absolute
        // path (say with a trailing "/") is used in its normal form, so what
        // is found under it is also inside it.
        const std::optional<std::string> normalHome = normalizeAbsolutePath(location.path);
        // A location without a normal form is reported as skipped, and the remaining locations are
        // still scanned.
        if (!normalHome) {
            run.step(FolderScanStep::Type::Skipped, location.path);
            continue;
        }
        const std::string& home = *normalHome;
        std::vector<std::string> starts;
        // Besides returning the starts, this reports the shared caches. They are settled before
        // the first start of this location, so a candidate inside one of them is dropped as
        // already covered.
        if (location.kind == "developer")
            starts = developerStarts(run, home);
        else
            starts.push_back(location.path);

        for (const auto& start : starts) {
            run.check();
            // Drops starts that are missing or are links, without a report. The fixed names may
            // not exist when the home could not be listed.
            if (!isFolderPath(start))
                continue;
            // Each start is enclosed by StartBegun and either StartDone or StartFailed, so an
            // error costs only that start and the next one begins empty. In a parallel run its
            // candidates may have been measured already; they are dropped when the steps are
            // settled.
            run.step(FolderScanStep::Type::StartBegun, start);
            try {
                run.walk(start, home);
                run.step(FolderScanStep::Type::StartDone, start);
            } catch (const FolderScanCancelled&) {
                throw;
            } catch (const std::exception&) {
                run.step(FolderScanStep::Type::StartFailed, start);
            }
        }
    }
    return run.finish();
}

}  // namespace bn
