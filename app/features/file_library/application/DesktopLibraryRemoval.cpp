// The desktop library controller's removal of reviewed items (to the Trash
// or permanently, one at a time, each re-validated by the host) and the Undo
// of this run's Trash moves, newest first.
#include "app/features/file_library/application/DesktopLibraryController.h"

#include <QtDebug>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/core/state/OffMainThread.h"
#include "app/features/file_library/application/DesktopLibraryMessages.h"
#include "app/services/LocalDataProviders.h"
#include "base/Logging.h"
#include "protocol/ErrorCodes.h"

namespace bn {

namespace text = library_text;

namespace {
bool isNotInTrash(const Error& error)
{
    return error.kind == ErrorKind::Host && error.code == QLatin1String(protocol::error_code::gone);
}
}  // namespace

struct DesktopLibraryController::Removal {
    // Every step holds the run; a step dropped because the controller died
    // releases it, and the guard then completes the removal's future.
    PromiseGuard<void> done{ok()};
    ScanPtr scan;  // the scan the removal started from
    bool permanent = false;
    DesktopLibraryRemovalOptions options;
    std::vector<EntryPtr> entries;                         // in the order to work them
    std::unordered_map<std::string, EntryPtr> keepers;     // path -> its group's kept copy
    std::unordered_map<std::string, std::size_t> groupOf;  // path -> its group in the scan
    std::size_t next = 0;
    std::unordered_set<std::string> removed;
    qint64 removedBytes = 0;
    std::vector<DesktopLibraryFailure> failures;
    bool stopped = false;
};

struct DesktopLibraryController::Restore {
    PromiseGuard<void> done{ok()};  // completed by its guard too, as a Removal's
    ScanPtr scan;
    std::optional<QString> scope;                     // the review whose moves are restored; none: all
    std::vector<EntryPtr> entries;                    // the scan's entries, restored ones replaced or appended
    std::unordered_map<std::string, std::size_t> at;  // path -> index in entries
    std::vector<UndoEntry> tokens;                    // newest first
    std::size_t next = 0;
    int restored = 0;
    int emptied = 0;  // no longer in the Trash: their tokens are dropped
    qint64 restoredBytes = 0;
    std::vector<std::pair<UndoEntry, EntryPtr>> back;  // what came back, as it is now
};

namespace {

// The same file with the same contents as far as its status tells: a move to
// the Trash and back keeps the file's identity, size and modification time.
bool sameFile(const DesktopFileEntry& before, const DesktopFileEntry& now)
{
    return before.path == now.path && before.fileId == now.fileId && before.bytes == now.bytes
           && before.modified == now.modified;
}

// Puts the files that came back unchanged into their duplicate groups again.
// False when some file came back whose comparison result is unknown: it
// changed, or the scan it left had not been compared.
bool regroup(std::vector<DuplicateGroup>& groups,
             const std::vector<std::pair<DesktopLibraryController::UndoEntry, EntryPtr>>& back,
             const std::vector<EntryPtr>& entries, const std::unordered_map<std::string, std::size_t>& at)
{
    std::unordered_set<std::string> restored;
    for (const auto& [undo, now] : back)
        restored.insert(now->path);
    bool known = true;
    for (const auto& [undo, now] : back) {
        if (now->app)
            continue;
        if (!undo.compared || !sameFile(undo.entry, *now)) {
            known = false;
            continue;
        }
        // The members of its former group that are still there as they were.
        DuplicateGroup members;
        for (const EntryPtr& member : undo.group) {
            const auto found = at.find(member->path);
            if (found == at.end())
                continue;
            const DesktopFileEntry& current = *entries[found->second];
            const bool same =
                restored.count(member->path) ? sameFile(*member, current) : current.stamp == member->stamp;
            if (same)
                members.push_back(member->path);
        }
        if (members.size() < 2)
            continue;  // no copy of it is left: it stands alone, as compared
        auto holds = [&](const DuplicateGroup& group) {
            return std::any_of(members.begin(), members.end(), [&](const std::string& path) {
                return std::find(group.begin(), group.end(), path) != group.end();
            });
        };
        const auto existing = std::find_if(groups.begin(), groups.end(), holds);
        DuplicateGroup merged = existing == groups.end() ? DuplicateGroup() : *existing;
        for (const std::string& path : members)
            if (std::find(merged.begin(), merged.end(), path) == merged.end())
                merged.push_back(path);
        // In the order the group had, members it gained since then after.
        std::stable_sort(merged.begin(), merged.end(), [&](const std::string& a, const std::string& b) {
            auto rank = [&](const std::string& path) {
                const auto it = std::find_if(undo.group.begin(), undo.group.end(),
                                             [&](const EntryPtr& m) { return m->path == path; });
                return it - undo.group.begin();
            };
            return rank(a) < rank(b);
        });
        if (existing == groups.end())
            groups.push_back(std::move(merged));
        else
            *existing = std::move(merged);
    }
    return known;
}

}  // namespace

Future<void> DesktopLibraryController::trash(const std::vector<std::string>& paths,
                                             DesktopLibraryRemovalOptions options)
{
    return remove(paths, options, false);
}

Future<void> DesktopLibraryController::deletePermanently(const std::vector<std::string>& paths,
                                                         DesktopLibraryRemovalOptions options)
{
    return remove(paths, options, true);
}

Future<void> DesktopLibraryController::remove(const std::vector<std::string>& paths,
                                              DesktopLibraryRemovalOptions options, bool permanent)
{
    const ScanPtr scan = state()->scan;
    if (running_ || !scan || paths.empty() || (permanent && !permanent_))
        return Future<void>::ready(ok());
    if (paths.size() > kMaxCleanupItems) {
        publishState({.message = text::tooManyItems(), .scope = options.scope});
        return Future<void>::ready(ok());
    }
    auto run = std::make_shared<Removal>();
    const auto& byPath = scan->byPath();
    for (const std::string& path : paths) {
        const auto found = byPath.find(path);
        if (found == byPath.end() || !found->second->canTrash || !found->second->complete)
            return Future<void>::ready(ok());
        run->entries.push_back(found->second);
    }
    if (options.duplicates) {
        const std::unordered_set<std::string> chosen(paths.begin(), paths.end());
        std::unordered_map<std::string, std::size_t> groupOf;
        std::vector<EntryPtr> kept(scan->groups().size());
        for (std::size_t g = 0; g < scan->groups().size(); ++g) {
            for (const std::string& member : scan->groups()[g]) {
                groupOf[member] = g;
                if (!kept[g] && !chosen.count(member))
                    if (const auto entry = byPath.find(member); entry != byPath.end())
                        kept[g] = entry->second;
            }
        }
        for (const std::string& path : paths) {
            const auto group = groupOf.find(path);
            if (group == groupOf.end()) {
                publishState({.message = text::compareAgainFirst(), .scope = options.scope});
                return Future<void>::ready(ok());
            }
            if (!kept[group->second]) {
                publishState({.message = text::keepOneInGroup(), .scope = options.scope});
                return Future<void>::ready(ok());
            }
            run->keepers[path] = kept[group->second];
        }
    }
    if (!begin())
        return Future<void>::ready(ok());
    cancelRequested_ = false;
    run->scan = scan;
    run->permanent = permanent;
    run->options = options;
    for (std::size_t g = 0; g < scan->groups().size(); ++g)
        for (const std::string& member : scan->groups()[g])
            run->groupOf[member] = g;
    publishState({.busy = true, .stage = text::removalStage(permanent), .total = qint64(run->entries.size())});
    gateway_->begin().then(aliveToken(), [this, run](const Result<void>& begun) {
        if (!begun) {
            end();
            publishState({.message = text::removalNotStarted(), .scope = run->options.scope});
            return void(run->done.complete(ok()));
        }
        removeNext(run);
    });
    return run->done.future();
}

void DesktopLibraryController::removeNext(const std::shared_ptr<Removal>& run)
{
    const std::size_t i = run->next;
    if (cancelRequested_)
        run->stopped = true;
    if (run->stopped || i >= run->entries.size())
        return finishRemoval(run);
    const EntryPtr entry = run->entries[i];
    const auto total = qint64(run->entries.size());
    const QString stage = text::removalStage(run->permanent);
    publishState({.activity = ScanActivity{QString(), {QString::fromStdString(entry->path)}, qint64(i)},
                  .busy = true,
                  .processed = qint64(i),
                  .stage = stage,
                  .total = total});
    DesktopLibraryRemovalTerms terms;
    terms.days = run->options.days;
    terms.unknown = run->options.unknown;
    if (const auto keeper = run->keepers.find(entry->path); keeper != run->keepers.end())
        terms.keeper = *keeper->second;
    // Runs only while this controller lives: the answers come through then()
    // with its alive token.
    auto answered = [this, run, entry, i, total, stage](std::optional<Error> error, const std::string& undoToken) {
        if (!error) {
            run->removed.insert(entry->path);
            run->removedBytes += entry->bytes;
            if (!undoToken.empty()) {
                UndoEntry undo{undoToken, *entry, run->options.scope, run->scan->duplicatesChecked(), {}};
                if (const auto group = run->groupOf.find(entry->path); group != run->groupOf.end())
                    for (const std::string& member : run->scan->groups()[group->second])
                        if (const auto listed = run->scan->byPath().find(member); listed != run->scan->byPath().end())
                            undo.group.push_back(listed->second);
                undoEntries_.push_back(std::move(undo));
            }
        } else if (!cancelRequested_) {
            run->failures.push_back({entry->path, text::removalFailed(*error)});
            // The host refused the work itself: the items after this one
            // would be refused alike, so they are kept.
            if (error->kind == ErrorKind::Host && error->code == QLatin1String(protocol::error_code::busy))
                run->stopped = true;
        }
        run->next = i + 1;
        publishState({.busy = true, .processed = qint64(i + 1), .stage = stage, .total = total});
        removeNext(run);
    };
    if (run->permanent)
        permanent_->deletePermanently(*entry, terms).then(aliveToken(), [answered](const Result<void>& r) {
            answered(r ? std::nullopt : std::optional<Error>(r.error()), std::string());
        });
    else
        gateway_->trash(*entry, terms).then(aliveToken(), [answered](const Result<std::string>& r) {
            answered(r ? std::nullopt : std::optional<Error>(r.error()), r ? r.value() : std::string());
        });
}

void DesktopLibraryController::finishRemoval(const std::shared_ptr<Removal>& run)
{
    const int removed = int(run->removed.size());
    // The disk changed whatever the totals say: an error here is logged and
    // the summary still follows.
    ref_.notifier(localDataProvider)
        ->recordCleanup(run->removedBytes, removed, !run->permanent)
        .then([](const Result<void>& recorded) {
            if (!recorded)
                qCWarning(lcApp, "Cleanup totals not recorded: %s", qUtf8Printable(recorded.error().message));
        });
    // The scan without what went: 100,000 entries are copied off the UI thread.
    offMainThread<ScanPtr>([scan = run->scan, gone = run->removed] {
        auto next = std::make_shared<const DesktopLibraryScan>(scan->without(gone));
        next->prepare();
        return Result<ScanPtr>(std::move(next));
    }).then(aliveToken(), [this, run, removed](const Result<ScanPtr>& built) {
        const ScanPtr next = built.value();
        save(next).then(aliveToken(), [this, run, next, removed](const Result<bool>& saved) {
            const QString message = text::removalSummary(removed, run->permanent, run->stopped || cancelRequested_,
                                                         int(run->failures.size()), !saved.value());
            end();
            publishState({.failures = run->failures, .message = message, .scan = next, .scope = run->options.scope});
            invalidateStorage();
            run->done.complete(ok());
        });
    });
}

Future<void> DesktopLibraryController::undo() { return restore(std::nullopt); }

Future<void> DesktopLibraryController::undo(const QString& scope) { return restore(scope); }

Future<void> DesktopLibraryController::restore(std::optional<QString> scope)
{
    const ScanPtr scan = state()->scan;
    const bool any = std::any_of(undoEntries_.begin(), undoEntries_.end(),
                                 [&](const UndoEntry& undo) { return !scope || undo.scope == *scope; });
    if (running_ || !scan || !any || !begin())
        return Future<void>::ready(ok());
    auto run = std::make_shared<Restore>();
    run->scan = scan;
    run->scope = scope;
    run->entries = scan->entries();
    for (std::size_t i = 0; i < run->entries.size(); ++i)
        run->at[run->entries[i]->path] = i;
    for (auto undo = undoEntries_.rbegin(); undo != undoEntries_.rend(); ++undo)
        if (!scope || undo->scope == *scope)
            run->tokens.push_back(*undo);
    publishState({.busy = true, .stage = text::restoringStage()});
    gateway_->begin().then(aliveToken(), [this, run](const Result<void>& begun) {
        if (!begun) {
            end();
            publishState({.message = text::restoreNotStarted(), .scope = run->scope.value_or(QString())});
            return void(run->done.complete(ok()));
        }
        restoreNext(run);
    });
    return run->done.future();
}

void DesktopLibraryController::restoreNext(const std::shared_ptr<Restore>& run)
{
    if (run->next >= run->tokens.size())
        return finishRestore(run);
    const UndoEntry undo = run->tokens[run->next];
    gateway_->restore(undo.token).then(aliveToken(), [this, run, undo](const Result<DesktopFileEntry>& back) {
        if (back) {
            auto entry = std::make_shared<const DesktopFileEntry>(back.value());
            if (const auto at = run->at.find(entry->path); at != run->at.end()) {
                run->entries[at->second] = entry;
            } else {
                run->at[entry->path] = run->entries.size();
                run->entries.push_back(entry);
            }
            std::erase_if(undoEntries_, [&](const UndoEntry& e) { return e.token == undo.token; });
            run->restoredBytes += undo.entry.bytes;
            ++run->restored;
            run->back.emplace_back(undo, entry);
        } else if (isNotInTrash(back.error())) {
            // Emptied from the Trash: no later Undo can bring it back.
            std::erase_if(undoEntries_, [&](const UndoEntry& e) { return e.token == undo.token; });
            ++run->emptied;
        }
        ++run->next;
        restoreNext(run);
    });
}

void DesktopLibraryController::finishRestore(const std::shared_ptr<Restore>& run)
{
    ref_.notifier(localDataProvider)
        ->undoCleanup(run->restoredBytes, run->restored)
        .then([](const Result<void>& recorded) {
            if (!recorded)
                qCWarning(lcApp, "Cleanup totals not reduced: %s", qUtf8Printable(recorded.error().message));
        });
    // The scan with what came back, regrouped: off the UI thread. Until it
    // is done nothing on the main thread touches the run.
    struct Rebuilt {
        ScanPtr next;
        bool stillCompared = false;
    };
    offMainThread<Rebuilt>([run] {
        DesktopLibraryScan::Changes changes;
        std::vector<DuplicateGroup> groups = run->scan->groups();
        const bool stillCompared = regroup(groups, run->back, run->entries, run->at);
        changes.entries = run->entries;
        changes.groups = std::move(groups);
        if (!stillCompared)
            changes.duplicatesChecked = false;
        auto next = std::make_shared<const DesktopLibraryScan>(run->scan->copy(std::move(changes)));
        next->prepare();
        return Result<Rebuilt>(Rebuilt{std::move(next), stillCompared});
    }).then(aliveToken(), [this, run](const Result<Rebuilt>& rebuilt) {
        const ScanPtr next = rebuilt.value().next;
        const bool stillCompared = rebuilt.value().stillCompared;
        save(next).then(aliveToken(), [this, run, next, stillCompared](const Result<bool>& saved) {
            const bool left = std::any_of(undoEntries_.begin(), undoEntries_.end(), [&](const UndoEntry& undo) {
                return !run->scope || undo.scope == *run->scope;
            });
            // "Compare again" names a button of the duplicates review: said there,
            // or where Undo restored everything.
            const bool comparePage =
                !run->scope || *run->scope == library_scope::of(DesktopLibraryCategory::Duplicates);
            const QString message =
                text::restoreSummary(run->restored, comparePage && !stillCompared && run->scan->duplicatesChecked(),
                                     left, run->emptied, !saved.value());
            end();
            publishState({.message = message, .scan = next, .scope = run->scope.value_or(QString())});
            invalidateStorage();
            run->done.complete(ok());
        });
    });
}

}  // namespace bn
