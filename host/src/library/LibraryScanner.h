#pragma once
// The state and the item rules the library methods share: the stop flag,
// the project cache, the home's layout, the progress reporter of a running
// scan, and the rules that describe an item (row), find its last use and
// area, and decide whether an entry may be reported or acted on
// (authorizedPath, safeAncestry, current). Applications are AppImages,
// described like files. One object per bridge, used on the
// worker only (authorizedPath also on the main thread for "libraryReveal",
// while the worker is idle).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/src/grants/GrantView.h"
#include "host/src/library/ItemStatus.h"
#include "host/src/library/LastOpened.h"
#include "host/src/library/LibraryRules.h"
#include "host/src/library/LibraryStopFlag.h"
#include "host/src/library/RunningApplications.h"
#include "protocol/LibraryEntry.h"
#include "protocol/SentLibraryEntry.h"

namespace bnhost::library {

struct ScannerSettings {
    std::function<std::int64_t()> nowMs;       // the host's clock, ms since 1970
    std::vector<std::string> ownPrograms;      // the host's own program files, never offered
    RunningApps running;                       // default: /proc
    std::shared_ptr<LastUsedSource> lastUsed;  // default: the desktop's recent files and access times
};

class LibraryScanner {
public:
    static constexpr std::size_t kMaxProjectCache = 50000;

    LibraryScanner(const GrantView& grants, LibraryStopFlag& stop, ScannerSettings settings);

    const GrantView& grants() const { return grants_; }
    std::int64_t nowMs() const { return settings_.nowMs(); }
    bool stopped() const { return stop_.stopped(); }
    // Throws LibraryFailure(cancelled) when a stop was requested.
    void checkStop() const;
    // The stop request as the file readers ask it.
    StopCheck stopCheck() const;

    // Before each operation: forgets what may have changed since the last one
    // (running applications, the home's layout, the recent-files list).
    void beginOperation();

    // The home's standard, Applications and Downloads folders, read once per
    // operation.
    const HomeLayout& layout();

    // The progress reporter of the running scan (empty outside a scan).
    void setReporter(std::function<void(const std::string&)> reporter) { reporter_ = std::move(reporter); }
    void report(const std::string& path) const
    {
        if (reporter_)
            reporter_(path);
    }

    // Whether a folder is a software project, cached by path and identity.
    // A folder that cannot be read counts as a project.
    bool project(const std::string& folder);
    // The same for a folder whose status was just read.
    bool project(const std::string& folder, const ItemStatus& status);
    // The same test over a folder already opened and listed (hidden names
    // included); `dirFd` is used to check that a marker exists.
    static bool projectByNames(int dirFd, const std::vector<std::string>& names);

    // The item's path when the entry (or the reduced {root, path, app} of a
    // walk candidate) names a file or application that an active grant
    // still covers and that is safe to touch; never throws.
    std::optional<std::string> authorizedPath(const protocol::SentLibraryEntry& entry);
    bool safeAncestry(const std::string& item, const std::string& base);
    // authorizedPath, then the identity must be unchanged; with fullApp an
    // application is measured again (it is one file) and must match its
    // stamp. Throws LibraryFailure(outsideScope, revisionChanged, changed).
    std::string current(const protocol::SentLibraryEntry& entry, bool fullApp);
    // An entry as the item is now: its path, and when the item at that path
    // changed since the entry was made (size, dates, status or file) but is
    // still one the host reports, its entry described again from the status
    // just read. Throws LibraryFailure(outsideScope, vanished) as current does.
    struct Recheck {
        std::string path;
        std::optional<protocol::LibraryEntry> changed;
    };
    Recheck recheck(const protocol::SentLibraryEntry& entry);
    // For a reader that opens the file itself, without following any link
    // on the way (bn::fs::openNoLinks), and then requires the opened file to
    // be a regular file with the entry's identity: the path of a file entry
    // that passes every other rule of authorizedPath; nullopt when refused.
    // With the reader's part this is current(entry, false) for a file, and
    // its lookup of the file is the one the reader makes anyway.
    std::optional<std::string> fileByRules(const protocol::SentLibraryEntry& entry);

    // While the returned scope lives, the folder rules of safeAncestry are
    // judged once per folder and grant root and shared by every file in that
    // folder, so checking many entries costs about one status read each. For
    // a run of checks that ends before anything acts on the files (index
    // filtering, content comparison); removals check every folder afresh.
    class SharedFolderChecks {
    public:
        explicit SharedFolderChecks(LibraryScanner& scanner) : scanner_(scanner) { scanner_.sharing_ = true; }
        ~SharedFolderChecks()
        {
            scanner_.sharing_ = false;
            scanner_.folderVerdicts_.clear();
        }
        SharedFolderChecks(const SharedFolderChecks&) = delete;
        SharedFolderChecks& operator=(const SharedFolderChecks&) = delete;

    private:
        LibraryScanner& scanner_;
    };

    // The entry of a file or application found under the grant folder `root`:
    // its status is read before and after it is described. Throws
    // LibraryFailure(changed) when the item cannot be read or changed while
    // it was described.
    protocol::LibraryEntry row(const std::string& path, const std::string& root, bool app);
    // The entry of a file whose status the walk has just read through its
    // folder's descriptor. Every value of the entry comes from that one
    // status (one statx call), so a second read could not find them
    // disagreeing; a later change shows as a different identity to every
    // check that follows (index filter, comparison, removal).
    protocol::LibraryEntry row(const std::string& path, const std::string& root, const ItemStatus& status);
    std::optional<std::int64_t> lastOpened(const std::string& path, const ItemStatus& status, bool app,
                                           std::int64_t nowMs);
    std::string area(const std::string& path);
    // Whether the user may remove the item: its folder is writable and
    // searchable, the sticky rule allows it, and it is not immutable.
    bool deletable(const std::string& path, const ItemStatus& status);

private:
    // An authorized item and the status read while it was checked.
    struct AuthorizedItem {
        std::string path;
        ItemStatus status;
    };
    std::optional<AuthorizedItem> authorizedItem(const protocol::SentLibraryEntry& entry);
    // authorizedItem, or the refusal current throws.
    AuthorizedItem authorizedOrFail(const protocol::SentLibraryEntry& entry);
    // What the entry names, when its texts, grant, kind and name pass.
    struct NamedItem {
        std::string path;
        std::string root;
        std::string kind;
        bool app = false;
    };
    std::optional<NamedItem> namedItem(const protocol::SentLibraryEntry& entry);
    // The file side's rules: scope, package name, a file root with safe folders.
    bool fileRulesHold(const NamedItem& item);
    // safeAncestry once `item` was found without a link on its way.
    bool safeFoldersBelow(const std::string& item, const std::string& base);
    // The folder rules from `folder` up to `base`.
    bool safeFoldersFrom(std::string folder, const std::string& base);
    // One folder's own rules (inside `base`, a visible ordinary folder, no project).
    bool safeFolder(const std::string& folder, const std::string& base);
    // The entry from one status read, "identity" and "stamp" its identity.
    protocol::LibraryEntry describe(const std::string& path, const std::string& root, bool app,
                                    const ItemStatus& status);
    const std::vector<std::string>& runningApps();
    const std::vector<std::string>& ownIdentifiers();
    bool appAuthorized(const std::string& path, const std::string& root, const std::string& kind,
                       const ItemStatus& status);

    const GrantView& grants_;
    LibraryStopFlag& stop_;
    ScannerSettings settings_;
    std::function<void(const std::string&)> reporter_;
    std::unordered_map<std::string, std::pair<std::string, bool>> projectCache_;
    // "folder\0base" -> safeFoldersBelow's verdict, while a SharedFolderChecks lives.
    bool sharing_ = false;
    std::unordered_map<std::string, bool> folderVerdicts_;
    std::optional<std::vector<std::string>> running_;
    std::optional<HomeLayout> layout_;
    std::optional<std::vector<std::string>> ownIdentifiers_;
    bool lastUsedStale_ = true;
    // The last folder asked about by deletable(): path, writable, its
    // status, and the user asking.
    std::string writableFolder_;
    bool folderWritable_ = false;
    std::optional<ItemStatus> folderStatus_;
    uid_t user_ = 0;
};

}  // namespace bnhost::library
