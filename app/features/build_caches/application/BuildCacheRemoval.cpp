// The build-cache controller's removal of the selected folders, one at a
// time, and the Undo of this run's Trash moves.
#include "app/features/build_caches/application/BuildCacheController.h"

#include <QtDebug>

#include "app/core/utils/ByteFormat.h"
#include "app/features/build_caches/application/BuildCacheMessages.h"
#include "app/services/LocalDataProviders.h"
#include "base/Logging.h"
#include "protocol/ErrorCodes.h"

namespace bn {

namespace {
namespace text = build_cache_text;
}

// One removal from remove() to finishRemoval(). Pending answers hold the same pointer and compare
// it with removal_, so an answer from an ended run is ignored.
struct BuildCacheController::RemovalRun {
    std::vector<GeneratedFolder> targets;
    std::size_t next = 0;
    bool permanent = false;
    int removed = 0;
    // Includes the vanished folders counted in `gone`. For 5 targets with 3 removed and 2 refused,
    // one of them gone: failed is 2, processed reaches 5, and the summary reports 1 gone and 1 not
    // removed.
    int failed = 0;
    int gone = 0;
    qint64 removedBytes = 0;
};

struct BuildCacheController::RestoreRun {
    std::vector<BuildCacheUndoRecord> records;  // a copy, oldest first
    std::size_t next = 0;
    int restored = 0;
    int emptied = 0;  // no longer in the Trash: their records are dropped
    qint64 restoredBytes = 0;
};

void BuildCacheController::remove(DesktopRemovalChoice choice)
{
    auto targets = state()->removalTargets();
    // The empty check comes first, so nothing is begun that would need ending. Once
    // beginOperation() succeeds, the run has to reach finishRemoval(), which ends the operation.
    if (targets.empty() || !beginOperation())
        return;
    removal_ = std::make_shared<RemovalRun>();
    removal_->targets = std::move(targets);
    removal_->permanent = choice == DesktopRemovalChoice::Permanent;
    const bool permanent = removal_->permanent;
    const int total = int(removal_->targets.size());
    update([&](BuildCacheState& s) {
        s.message.clear();
        // Must be cleared before removeNext(), which would otherwise take a stop left from an
        // earlier operation as its own and finish without removing anything.
        s.stopRequested = false;
        s.removalStage = text::removalStage(permanent);
        s.currentPath.clear();
        s.processed = 0;
        s.total = total;
    });
    removeNext();
}

void BuildCacheController::removeNext()
{
    auto run = removal_;
    if (!run)
        return;
    // A stop is noticed only between folders: the one already handed to the gateway is still
    // settled, and later targets stay listed and selected.
    if (run->next >= run->targets.size() || state()->stopRequested) {
        finishRemoval();
        return;
    }
    const GeneratedFolder target = run->targets[run->next++];
    update([&](BuildCacheState& s) {
        s.currentPath = QString::fromStdString(target.path);
        // Deselected before the answer arrives, so a folder that then fails stays in the list with
        // its error but is no longer selected.
        s.selected.erase(target.path);
        s.errors.erase(target.path);
    });

    // Each answer comes through then() with the alive token: it is applied
    // only while this controller lives.
    auto settle = [this, run, target](std::optional<std::string> undoToken, std::optional<FolderRemovalRefusal> refusal,
                                      std::optional<Error> error) {
        settleRemoval(run, target, std::move(undoToken), std::move(refusal), std::move(error));
    };

    if (run->permanent) {
        if (!permanent_) {
            // This settles at once, inside removeNext(), instead of through then(); each target
            // then ends up as failed with a message.
            settle(std::nullopt, std::nullopt, Error::notImplemented(QStringLiteral("No permanent removal")));
            return;
        }
        permanent_->deletePermanently(target).then(aliveToken(), [settle](const Result<RemovalResult<void>>& answer) {
            const RemovalResult<void>& result = answer.value();
            if (result.refused())
                settle(std::nullopt, result.refusal(), std::nullopt);
            else if (result.answer())
                settle(std::string(), std::nullopt, std::nullopt);
            else
                settle(std::nullopt, std::nullopt, result.answer().error());
        });
        return;
    }
    gateway_->trash(target).then(aliveToken(), [settle](const Result<RemovalResult<std::string>>& answer) {
        const RemovalResult<std::string>& result = answer.value();
        if (result.refused())
            settle(std::nullopt, result.refusal(), std::nullopt);
        else if (result.answer())
            settle(result.answer().value(), std::nullopt, std::nullopt);
        else
            settle(std::nullopt, std::nullopt, result.answer().error());
    });
}

// Applies one folder's outcome, then goes on with the next on a later turn;
// only for the current run.
void BuildCacheController::settleRemoval(const std::shared_ptr<RemovalRun>& run, const GeneratedFolder& target,
                                         std::optional<std::string> undoToken,
                                         std::optional<FolderRemovalRefusal> refusal, std::optional<Error> error)
{
    // Also protects the totals: finishRemoval() clears removal_, so no answer can change a run
    // that has been summed up.
    if (removal_ != run)
        return;
    update([&](BuildCacheState& s) {
        if (undoToken) {
            run->removed += 1;
            // The size known from the list is counted, as the answers carry none; the sum
            // saturates instead of overflowing.
            run->removedBytes = saturatingAdd(run->removedBytes, target.bytes);
            if (!undoToken->empty())
                s.undoRecords.push_back({*undoToken, target});
            std::erase_if(s.folders, [&](const GeneratedFolder& f) { return f.path == target.path; });
            s.selected.erase(target.path);
            s.blocked.erase(target.path);
        } else if (refusal) {
            run->failed += 1;
            s.errors[target.path] = QString::fromStdString(refusal->message);
            // A vanished folder leaves the list, so the error stored just above is taken out
            // again; only the summary mentions it.
            if (refusal->gone) {
                run->gone += 1;
                std::erase_if(s.folders, [&](const GeneratedFolder& f) { return f.path == target.path; });
                s.blocked.erase(target.path);
                s.errors.erase(target.path);
            } else if (!refusal->folder) {
                // Refused without a newer record of the folder: it stays listed but is marked
                // blocked until a completed walk clears the marks.
                s.blocked.insert(target.path);
            } else {
                for (auto& folder : s.folders) {
                    // The refusal brought a newer record, which replaces the listed one so that
                    // the card shows the folder as it is now.
                    if (folder.path == target.path)
                        folder = *refusal->folder;
                }
            }
        } else {
            run->failed += 1;
            s.errors[target.path] = error ? text::removalFailed(*error) : text::couldNotRemove();
        }
        s.processed = run->removed + run->failed;
    });
    // Going through post() keeps answers that settle at once from nesting one removeNext() call
    // per folder.
    post([this] { removeNext(); });
}

void BuildCacheController::finishRemoval()
{
    // Moving the pointer out ends the run: a later removeNext() finds null and returns.
    auto run = std::move(removal_);
    // The folders are gone from disk whatever the bookkeeping says: a rejected
    // total is logged, and the summary and refresh still happen.
    if (run->removed > 0) {
        ref_.notifier(localDataProvider)
            ->recordCleanup(run->removedBytes, run->removed, !run->permanent)
            .then([](const Result<void>& recorded) {
                if (!recorded)
                    qCWarning(bn::lcApp, "Cleanup totals not updated: %s", qUtf8Printable(recorded.error().message));
            });
    }
    update([&](BuildCacheState& s) {
        s.sortFoldersLargestFirst();
        s.message =
            text::removalSummary(run->removed, run->permanent, s.stopRequested, run->gone, run->failed - run->gone);
    });
    // The operation stays open until the shortened list has been through runSave(), so no other
    // operation starts in between.
    runSave([this] {
        invalidateStorage();
        endOperation();
    });
}

// --- Undo ---

void BuildCacheController::restore()
{
    if (state()->undoRecords.empty() || !beginOperation())
        return;
    restoring_ = std::make_shared<RestoreRun>();
    // Copied because undoRecords shrinks as moves are undone, which would shift the positions
    // `next` counts through.
    restoring_->records = state()->undoRecords;
    restoreNext();
}

void BuildCacheController::restoreNext()
{
    auto run = restoring_;
    if (!run)
        return;
    if (run->next >= run->records.size()) {
        finishRestore();
        return;
    }
    const BuildCacheUndoRecord record = run->records[run->next++];
    gateway_->restore(record.token).then(aliveToken(), [this, run, record](Result<void> restored) {
        if (restoring_ != run)
            return;
        if (restored) {
            run->restored += 1;
            run->restoredBytes = saturatingAdd(run->restoredBytes, record.folder.bytes);
            update([&](BuildCacheState& s) {
                // Matched by token, the key of a single move, since the position in undoRecords
                // may differ from that in the copy.
                std::erase_if(s.undoRecords, [&](const BuildCacheUndoRecord& r) { return r.token == record.token; });
                // The path may already be listed, for example after a scan since the move; adding
                // it again would show it twice.
                if (!s.folder(record.folder.path))
                    s.folders.push_back(record.folder);
            });
        } else if (restored.error().kind == ErrorKind::Host
                   && restored.error().code == QLatin1String(protocol::error_code::gone)) {
            // Emptied from the Trash: no later Undo can bring it back.
            run->emptied += 1;
            update([&](BuildCacheState& s) {
                std::erase_if(s.undoRecords, [&](const BuildCacheUndoRecord& r) { return r.token == record.token; });
            });
        }
        // Any other failure keeps its record, so a later Undo tries that move again.
        post([this] { restoreNext(); });
    });
}

void BuildCacheController::finishRestore()
{
    auto run = std::move(restoring_);
    if (run->restored > 0) {
        // Takes back only what this run restored; emptied folders stay counted as cleaned up.
        ref_.notifier(localDataProvider)
            ->undoCleanup(run->restoredBytes, run->restored)
            .then([](const Result<void>& undone) {
                if (!undone)
                    qCWarning(bn::lcApp, "Cleanup totals not updated: %s", qUtf8Printable(undone.error().message));
            });
    }
    update([&](BuildCacheState& s) {
        s.sortFoldersLargestFirst();
        // Records still left here are the moves that failed. Of 4 moves with 2 restored, 1 emptied
        // and 1 failed, one record remains and the message gets all three sentences.
        s.message = text::restoreSummary(run->restored, !s.undoRecords.empty(), run->emptied);
    });
    runSave([this] {
        invalidateStorage();
        endOperation();
    });
}

}  // namespace bn
