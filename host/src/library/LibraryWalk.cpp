/*
 * Turns active grants into library entries. scanLibrary creates one Walk per scan and feeds it the
 * file roots, then the application roots, of one grant after another. fileRoot goes down through
 * subfolders with its own stack, while appRoot looks at a single folder; both list names from an
 * open descriptor and hand accepted items to LibraryScanner::row. Entries, counts and the
 * completeness mark build up in the Walk across roots and are moved into the result at the end. A
 * cancellation leaves as an exception, and the Walk goes with it.
 */
#include "host/src/library/LibraryWalk.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/FolderListing.h"
#include "base/NoFollow.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"
#include "base/Utf8.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/library/AppImage.h"
#include "host/src/library/LibraryRules.h"
#include "host/src/library/ScanProgressReporter.h"
#include "protocol/SentLibraryEntry.h"

namespace bnhost::library {

namespace {

// The descriptor stays open beside the names so that later lookups by name happen in the very
// folder that was listed, even if its path has been renamed or replaced since.
struct Listing {
    bn::fs::UniqueFd fd;
    std::vector<std::string> names;  // hidden ones included, "." and ".." left out
};

// Link and other are kept apart because fileRoot counts a subfolder that turned out to be a link
// as skipped, but passes over one that failed for another reason.
enum class ListFailure { none, link, other };

// Opens `folder` without following any link and reads its names straight
// from the descriptor.
ListFailure list(const std::string& folder, Listing& out)
{
    // O_DIRECTORY makes the open fail with ENOTDIR when the path no longer names a folder, which
    // is reported as link together with ELOOP.
    out.fd = bn::fs::openNoLinks(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    if (!out.fd.valid())
        return errno == ELOOP || errno == ENOTDIR ? ListFailure::link : ListFailure::other;
    const int error = bn::fs::visitFolder(out.fd.get(), [&](std::string_view name, unsigned char) {
        out.names.emplace_back(name);
        return true;
    });
    return error == 0 ? ListFailure::none : ListFailure::other;
}

bool hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// State of one scan across its roots. The folder and entry limits therefore apply to the scan as a
// whole: a root walked late gets what the earlier ones left over.
class Walk {
public:
    Walk(LibraryScanner& scanner, const WalkLimits& limits, ScanProgressReporter& progress)
        : scanner_(scanner),
          limits_(limits),
          progress_(progress)
    {}

    void fileRoot(const std::string& grant, const std::string& root);
    void appRoot(const std::string& grant, const std::string& root);

    std::vector<protocol::LibraryEntry> entries;
    std::int64_t skipped = 0;
    bool complete = true;

private:
    // The path is remembered before the entry is moved into the list, since the move may empty it.
    void add(protocol::LibraryEntry entry)
    {
        if (overlapping_)
            recorded_.insert(entry.path);
        entries.push_back(std::move(entry));
    }
    bool full() const { return entries.size() >= limits_.entries; }
    // Called as a root's walk begins. A path can only come up twice when
    // two walked roots overlap (one holds the other); the paths recorded so
    // far are remembered only from then on.
    void beginRoot(const std::string& root);
    bool recorded(const std::string& path) const { return overlapping_ && recorded_.count(path) != 0; }

    LibraryScanner& scanner_;
    const WalkLimits& limits_;
    ScanProgressReporter& progress_;
    std::vector<std::string> roots_;
    // Stays true once set, for the rest of the scan. While it is false, recorded_ stays empty, so
    // scans with separate roots don't pay for a second copy of the paths.
    bool overlapping_ = false;
    std::unordered_set<std::string> recorded_;
    std::int64_t folders_ = 0;
};

void Walk::beginRoot(const std::string& root)
{
    // With /a walked first and /a/b second, the second call finds the overlap and copies the paths
    // of all entries so far into recorded_; files under /a/b that already have an entry are then
    // left out. The test runs in both directions because the inner root may come first.
    if (!overlapping_) {
        for (const std::string& earlier : roots_) {
            if (earlier == root || bn::isStrictlyInside(root, earlier) || bn::isStrictlyInside(earlier, root)) {
                overlapping_ = true;
                break;
            }
        }
        if (overlapping_)
            for (const protocol::LibraryEntry& entry : entries)
                recorded_.insert(entry.path);
    }
    roots_.push_back(root);
}

// Depth-first walk with an explicit stack of paths and depths, the root being depth 0. Descriptors
// aren't kept on the stack, so one folder of the walk is open at a time however deep the tree is.
void Walk::fileRoot(const std::string& grant, const std::string& root)
{
    // A root that fails a test here is left out without counting as skipped and without entering
    // roots_. Comparing the resolved path with the root itself turns away a root reached through a
    // link.
    const std::optional<ItemStatus> status = statusOf(root);
    const std::string_view rootName = bn::lastComponent(root);
    if (!status || !status->isDirectory() || !safeScope(root, scanner_.grants().home())
        || bn::fs::resolvedPath(root) != root || scanner_.project(root) || isIgnoredName(rootName)
        || isPackageName(rootName))
        return;
    beginRoot(root);
    std::vector<std::pair<std::string, int>> stack{{root, 0}};
    while (!stack.empty()) {
        // Moved out before pop_back, which destroys the element.
        auto [folder, depth] = std::move(stack.back());
        stack.pop_back();
        scanner_.checkStop();
        Listing listing;
        const ListFailure failure = list(folder, listing);
        // A subfolder is tested for a project only now, from the one listing
        // the walk makes anyway; a project, or a folder that cannot be listed
        // at all, is passed over as if it had never been pushed.
        if (depth > 0
            && (failure == ListFailure::other
                || (failure == ListFailure::none && LibraryScanner::projectByNames(listing.fd.get(), listing.names))))
            continue;
        // Counted after the project test, so passed-over projects don't use up the folder limit.
        // With a limit of 50000, the 50001st folder ends the walk, and later file roots end at
        // their first folder because the count isn't reset.
        ++folders_;
        progress_.report(folder);
        if (folders_ > limits_.folders || full()) {
            complete = false;
            return;
        }
        // Left here are a root that could not be listed and a folder that is a link; both count as
        // skipped.
        if (failure != ListFailure::none) {
            ++skipped;
            continue;
        }
        // Marks where this folder's children begin, so the reversal below leaves older stack items
        // alone: x, a, b, c becomes x, c, b, a, and a is popped next.
        const std::size_t firstChild = stack.size();
        for (const std::string& name : listing.names) {
            if (hidden(name))
                continue;
            scanner_.checkStop();
            const std::string path = folder + "/" + name;
            progress_.report(path);
            // A name that is not UTF-8 cannot reach the app unchanged.
            if (!bn::isValidUtf8(name)) {
                ++skipped;
                continue;
            }
            const std::optional<ItemStatus> item = statusAt(listing.fd.get(), name);
            if (!item) {
                ++skipped;
                continue;
            }
            if (item->isDirectory()) {
                // With a fileDepth of 24, folders at depth 24 are still listed and their files
                // taken, but their subfolders aren't pushed. That cut changes neither skipped nor
                // complete.
                if (depth < limits_.fileDepth && !isIgnoredName(name) && !isPackageName(name))
                    stack.emplace_back(path, depth + 1);
                continue;
            }
            if (!item->isRegular())
                continue;
            // The file was reached through folders that passed the ancestry
            // rules (no link, not hidden, ignored, a package or a project)
            // from a file root of an active grant; the per-file rules remain.
            if (recorded(path) || !safeScope(path, scanner_.grants().home()) || isPackageName(name))
                continue;
            // A failure on one file costs that file alone and raises skipped; a cancellation has
            // to pass through, or the walk would go on after a stop.
            try {
                add(scanner_.row(path, grant, *item));
            } catch (const LibraryFailure& e) {
                if (e.error() == LibraryError::cancelled)
                    throw;
                ++skipped;
            } catch (...) {
                ++skipped;
            }
            // The break leaves this folder's names; if folders remain on the stack, the next one
            // listed meets the full() test above and ends the root.
            if (full()) {
                complete = false;
                break;
            }
        }
        // The first listed subfolder is taken first.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(firstChild), stack.end());
    }
}

// The applications of a root are the AppImages directly in it.
void Walk::appRoot(const std::string& grant, const std::string& root)
{
    const std::optional<ItemStatus> status = statusOf(root);
    if (!status || !status->isDirectory() || bn::fs::resolvedPath(root) != root)
        return;
    beginRoot(root);
    scanner_.checkStop();
    Listing listing;
    if (list(root, listing) != ListFailure::none) {
        ++skipped;
        return;
    }
    for (const std::string& name : listing.names) {
        if (hidden(name))
            continue;
        const std::string path = root + "/" + name;
        if (recorded(path))
            continue;
        scanner_.checkStop();
        progress_.report(path);
        if (!bn::isValidUtf8(name)) {
            ++skipped;
            continue;
        }
        const std::optional<ItemStatus> item = statusAt(listing.fd.get(), name);
        // Files that aren't AppImages are normal in such a folder, so they don't count as skipped.
        if (!item || !item->isRegular() || !isAppImage(listing.fd.get(), name))
            continue;
        // Tested once an AppImage has been found, so a full list doesn't mark the scan incomplete
        // when the remaining names are other files.
        if (full()) {
            complete = false;
            return;
        }
        // A minimal entry holding just what authorizedPath is asked about here; a refused path is
        // left out without being counted.
        const protocol::SentLibraryEntry candidate{.isMap = true, .root = grant, .path = path, .app = true};
        if (!scanner_.authorizedPath(candidate))
            continue;
        try {
            add(scanner_.row(path, grant, true));
        } catch (const LibraryFailure& e) {
            if (e.error() == LibraryError::cancelled)
                throw;
            ++skipped;
        } catch (...) {
            ++skipped;
        }
    }
}

}  // namespace

protocol::LibraryScanRows scanLibrary(LibraryScanner& scanner, const std::string& session,
                                      std::function<void(const protocol::ScanProgress&)> progress,
                                      const WalkLimits& limits)
{
    ScanProgressReporter reporter(session, std::move(progress));
    scanner.beginOperation();
    // The callback refers to the local reporter, so both ways out of this function replace it with
    // an empty one before the reporter is destroyed.
    scanner.setReporter([&reporter](const std::string& path) { reporter.report(path); });
    Walk walk(scanner, limits, reporter);
    try {
        for (const ActiveGrant& grant : scanner.grants().activeGrants()) {
            scanner.checkStop();
            for (const std::string& root : fileRoots(grant.path, grant.kind, scanner.layout()))
                walk.fileRoot(grant.path, root);
            for (const std::string& root : appRoots(grant.path, grant.kind, scanner.layout()))
                walk.appRoot(grant.path, root);
        }
    } catch (...) {
        // finish runs on failure too, so a cancelled scan also gets its last progress report.
        reporter.finish();
        scanner.setReporter({});
        throw;
    }
    protocol::LibraryScanRows document;
    document.entries = std::move(walk.entries);
    // Taken after the walk, so the time is that of the scan's end.
    document.scannedAt = scanner.nowMs();
    document.skipped = walk.skipped;
    document.complete = walk.complete;
    reporter.finish();
    scanner.setReporter({});
    return document;
}

}  // namespace bnhost::library
