// The desktop library controller's removal of reviewed items (to the Trash
// or permanently, one at a time, each re-validated by the host) and the Undo
// of this run's Trash moves, newest first.
#include "app/features/desktop/application/DesktopLibraryController.h"

#include <QtDebug>
#include <unordered_map>
#include <unordered_set>

#include "app/features/desktop/application/DesktopLibraryMessages.h"
#include "app/services/LocalDataProviders.h"
#include "base/Logging.h"
#include "protocol/ErrorCodes.h"

namespace bn {

namespace text = library_text;

namespace {
// Tells a token that can no longer work from one worth keeping for another Undo. The kind is
// tested first because the code is compared only for errors the host itself reported.
bool isNotInTrash(const Error& error)
{
    return error.kind == ErrorKind::Host && error.code == QLatin1String(protocol::error_code::gone);
}
}  // namespace

// The state of one removal run. Each pending callback holds it by shared_ptr, so it lives until
// the last reply even if the controller goes first. It is filled completely before the first item
// is sent.
struct DesktopLibraryController::Removal {
    // Completed with ok() on every path, including failures; the outcome reaches the user through
    // the published message and failures.
    Promise<void> done;
    ScanPtr scan;  // the scan the removal started from
    bool permanent = false;
    DesktopLibraryRemovalOptions options;
    std::vector<EntryPtr> entries;                      // in the order to work them
    std::unordered_map<std::string, EntryPtr> keepers;  // path -> its group's kept copy
    std::size_t next = 0;
    std::unordered_set<std::string> removed;
    qint64 removedBytes = 0;
    std::vector<DesktopLibraryFailure> failures;
    // Set by a cancel or by a busy host; removeNext then goes to finishRemoval instead of sending
    // another item.
    bool stopped = false;
};

struct DesktopLibraryController::Restore {
    Promise<void> done;
    ScanPtr scan;
    std::vector<EntryPtr> entries;                    // the scan's entries, restored ones replaced or appended
    // Kept in step with entries, so a restored path is found without searching the list.
    std::unordered_map<std::string, std::size_t> at;  // path -> index in entries
    // A copy of undoEntries_, so tokens can be erased there while this list is being walked.
    std::vector<std::pair<std::string, DesktopFileEntry>> tokens;  // newest first
    std::size_t next = 0;
    int restored = 0;
    int emptied = 0;  // no longer in the Trash: their tokens are dropped
    qint64 restoredBytes = 0;
    bool fileBack = false;
};

Future<void> DesktopLibraryController::trash(const std::vector<std::string>& paths,
                                             DesktopLibraryRemovalOptions options)
{
    return remove(paths, options, false);
}

// Does nothing when permanent_ is not set. These removals carry an empty undo token, so undo()
// never sees them.
Future<void> DesktopLibraryController::deletePermanently(const std::vector<std::string>& paths,
                                                         DesktopLibraryRemovalOptions options)
{
    return remove(paths, options, true);
}

// Checks the whole request before begin(), so the early returns have nothing to unwind. Then it
// works the items in sequence: removeNext sends one, its reply calls removeNext again, and
// finishRemoval saves what is left.
Future<void> DesktopLibraryController::remove(const std::vector<std::string>& paths,
                                              DesktopLibraryRemovalOptions options, bool permanent)
{
    const ScanPtr scan = state()->scan;
    if (running_ || !scan || paths.empty() || (permanent && !permanent_))
        return Future<void>::ready(ok());
    if (paths.size() > kMaxCleanupItems) {
        publishState({.message = text::tooManyItems()});
        return Future<void>::ready(ok());
    }
    auto run = std::make_shared<Removal>();
    const auto& byPath = scan->byPath();
    for (const std::string& path : paths) {
        const auto found = byPath.find(path);
        // One unknown, incomplete or untrashable path rejects the whole request; no part of it is
        // removed.
        if (found == byPath.end() || !found->second->canTrash || !found->second->complete)
            return Future<void>::ready(ok());
        run->entries.push_back(found->second);
    }
    // Each chosen copy needs a surviving one. With the group {a, b, c} and a and c chosen, b
    // becomes the keeper of both; with all three chosen there is no keeper and the request is
    // refused.
    if (options.duplicates) {
        const std::unordered_set<std::string> chosen(paths.begin(), paths.end());
        std::unordered_map<std::string, std::size_t> groupOf;
        std::vector<EntryPtr> kept(scan->groups().size());
        for (std::size_t g = 0; g < scan->groups().size(); ++g) {
            for (const std::string& member : scan->groups()[g]) {
                groupOf[member] = g;
                // Takes the first unchosen member that the scan still lists; a member without an
                // entry cannot serve as keeper.
                if (!kept[g] && !chosen.count(member))
                    if (const auto entry = byPath.find(member); entry != byPath.end())
                        kept[g] = entry->second;
            }
        }
        for (const std::string& path : paths) {
            const auto group = groupOf.find(path);
            if (group == groupOf.end()) {
                publishState({.message = text::compareAgainFirst()});
                return Future<void>::ready(ok());
            }
            if (!kept[group->second]) {
                publishState({.message = text::keepOneInGroup()});
                return Future<void>::ready(ok());
            }
            run->keepers[path] = kept[group->second];
        }
    }
    if (!begin())
        return Future<void>::ready(ok());
    // Clears a cancel left from an earlier run, which would otherwise stop this one before its
    // first item.
    cancelRequested_ = false;
    run->scan = scan;
    run->permanent = permanent;
    run->options = options;
    publishState({.busy = true, .stage = text::removalStage(permanent), .total = qint64(run->entries.size())});
    gateway_->begin([this, token = aliveToken(), run](Result<void> begun) {
        // The reply may come after the controller is gone, so the token is checked before any
        // member is touched. The promise is still completed, or the caller's future would never
        // resolve.
        if (!token.alive())
            return void(run->done.complete(ok()));
        if (!begun) {
            end();
            publishState({.message = text::removalNotStarted()});
            return void(run->done.complete(ok()));
        }
        removeNext(run);
    });
    return run->done.future();
}

// Sends the item at run->next, or finishes the run. A cancel takes effect between items: the one
// already sent is left to answer, and if it succeeds it counts as removed.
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
    // Only duplicate removals fill keepers; the kept copy travels with the request so that it can
    // be considered along with the item.
    if (const auto keeper = run->keepers.find(entry->path); keeper != run->keepers.end())
        terms.keeper = *keeper->second;
    // One handler for both kinds of removal. The permanent call has no token to give, so its
    // adapter passes an empty string and no undo entry is made.
    auto answered = [this, token = aliveToken(), run, entry, i, total, stage](std::optional<Error> error,
                                                                              const std::string& undoToken) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        if (!error) {
            run->removed.insert(entry->path);
            // Uses the size listed in the scan; undo() later subtracts the same listed size.
            run->removedBytes += entry->bytes;
            if (!undoToken.empty())
                undoEntries_.emplace_back(undoToken, *entry);
        } else if (!cancelRequested_) {
            // Errors that arrive after a cancel are not listed as failures. If the second of three
            // items is refused as busy, it is listed, next becomes 2, and the third is never sent.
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
        permanent_->deletePermanently(*entry, terms, [answered](Result<void> r) {
            answered(r ? std::nullopt : std::optional<Error>(r.error()), std::string());
        });
    else
        gateway_->trash(*entry, terms, [answered](Result<std::string> r) {
            answered(r ? std::nullopt : std::optional<Error>(r.error()), r ? r.value() : std::string());
        });
}

// Reached after a full run and after a stopped one, so items already removed leave the scan either
// way. Recording the totals and saving the scan are started independently; neither waits for the
// other.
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
    auto next = std::make_shared<const DesktopLibraryScan>(run->scan->without(run->removed));
    save(next).then([this, token = aliveToken(), run, next, removed](const Result<bool>& saved) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        const QString message = text::removalSummary(removed, run->permanent, run->stopped || cancelRequested_,
                                                     int(run->failures.size()), !saved.value());
        end();
        // Publishes the reduced scan even when saving failed, because the files are gone from
        // disk; the message carries the save failure.
        publishState({.failures = run->failures, .message = message, .scan = next});
        invalidateStorage();
        run->done.complete(ok());
    });
}

Future<void> DesktopLibraryController::undo()
{
    const ScanPtr scan = state()->scan;
    if (running_ || !scan || undoEntries_.empty() || !begin())
        return Future<void>::ready(ok());
    auto run = std::make_shared<Restore>();
    run->scan = scan;
    run->entries = scan->entries();
    for (std::size_t i = 0; i < run->entries.size(); ++i)
        run->at[run->entries[i]->path] = i;
    // undoEntries_ grows at the end, so reading it backwards gives the newest first.
    run->tokens.assign(undoEntries_.rbegin(), undoEntries_.rend());
    publishState({.busy = true, .stage = text::restoringStage()});
    gateway_->begin([this, token = aliveToken(), run](Result<void> begun) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        if (!begun) {
            end();
            publishState({.message = text::restoreNotStarted()});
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
    const auto [undoToken, listed] = run->tokens[run->next];
    gateway_->restore(undoToken, [this, token = aliveToken(), run, undoToken, listed](Result<DesktopFileEntry> back) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        if (back) {
            auto entry = std::make_shared<const DesktopFileEntry>(back.value());
            // A path still in the scan is replaced in place; otherwise it is appended. With five
            // entries, a new path gets index 5, and a later token for the same path replaces that
            // entry.
            if (const auto at = run->at.find(entry->path); at != run->at.end()) {
                run->entries[at->second] = entry;
            } else {
                run->at[entry->path] = run->entries.size();
                run->entries.push_back(entry);
            }
            std::erase_if(undoEntries_, [&](const auto& e) { return e.first == undoToken; });
            // Counts the size noted at removal, not the one just reported, so the totals drop by
            // what was added.
            run->restoredBytes += listed.bytes;
            ++run->restored;
            run->fileBack = run->fileBack || !entry->app;
        } else if (isNotInTrash(back.error())) {
            // Emptied from the Trash: no later Undo can bring it back.
            std::erase_if(undoEntries_, [&](const auto& e) { return e.first == undoToken; });
            ++run->emptied;
        }
        // Any other error leaves the token in undoEntries_, so a later undo() tries it again. The
        // run moves on, and one failure does not hold up older items.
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
    DesktopLibraryScan::Changes changes;
    changes.entries = run->entries;
    // A returned file may match others, so the comparison no longer holds. Applications take no
    // part in the duplicate check, so restoring only those leaves it valid.
    if (run->fileBack)
        changes.duplicatesChecked = false;
    auto next = std::make_shared<const DesktopLibraryScan>(run->scan->copy(std::move(changes)));
    save(next).then([this, token = aliveToken(), run, next](const Result<bool>& saved) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        // The second argument is true only if there was a comparison to outdate; the third tells
        // whether tokens remain for another Undo.
        const QString message = text::restoreSummary(run->restored, run->fileBack && run->scan->duplicatesChecked(),
                                                     !undoEntries_.empty(), run->emptied, !saved.value());
        end();
        publishState({.message = message, .scan = next});
        invalidateStorage();
        run->done.complete(ok());
    });
}

}  // namespace bn
