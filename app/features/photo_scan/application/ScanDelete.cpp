// The deletion of photos and videos of the current result: the host's
// answer, the cleanup totals over the confirmed set, the access check after
// it, the pruned result and its save. A failed answer keeps the scan (less
// what the host no longer offers) with an error sentence.
#include "app/core/utils/ByteFormat.h"
#include "app/features/photo_scan/application/DeletionGuard.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/application/ScanMessages.h"
#include "app/features/photo_scan/domain/DeletionTally.h"
#include "app/services/LocalDataController.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"
#include "base/Logging.h"

namespace bn {

namespace {

DeletionReply failedReply() { return {false, std::nullopt, scan_text::deletionFailed}; }

}  // namespace

// One deletion's working state, held by its steps. A deletion whose
// controller goes first answers "failed" as its last step goes.
struct ScanController::Deletion {
    QStringList uris;
    MediaAccess startAccess;
    ScanResultPtr result;
    DeletionTally tally;
    PromiseGuard<DeletionReply> done{failedReply()};
};

Future<DeletionReply> ScanController::deleteItems(const QStringList& uris)
{
    if (busy_ || !isDeletableSelection(*state(), *ref_.read(localDataProvider), uris))
        return Future<DeletionReply>::ready(DeletionReply{});
    busy_ = true;
    auto run = std::make_shared<Deletion>();
    run->uris = uris;
    run->startAccess = state()->access;
    run->result = state()->result;
    setState(base(ScanStatus::Deleting, run->startAccess, run->result));

    gateway()->deleteItems(uris).then(aliveToken(), [this, run](const Result<DeletionOutcome>& answer) {
        ref_.invalidate(storageSnapshotProvider);
        if (!answer)
            return keepAfterFailedReply(run);
        run->tally = tallyDeletion(answer.value(), run->uris);
        if (answer->cancelled) {
            ScanState next = base(ScanStatus::Complete, run->startAccess, run->result);
            next.deletion = run->tally.confirmed;
            setState(std::move(next));
            busy_ = false;
            return run->done.complete(DeletionReply{false, run->tally.confirmed, std::nullopt}), void();
        }
        qint64 bytes = 0;
        qint64 unknown = 0;
        const MediaItems confirmed = selectedItems(*run->result, run->tally.confirmed.removed);
        for (const MediaItem& item : confirmed) {
            if (item.sizeKnown)
                bytes = saturatingAdd(bytes, item.size);
            else
                ++unknown;
        }
        ref_.notifier(localDataProvider)
            ->recordCleanup(bytes, qint64(confirmed.size()), false, unknown)
            .then(aliveToken(), [this, run](const Result<void>& recorded) {
                if (!recorded)
                    return failDeletion(run);
                pruneAfterDeletion(run);
            });
    });
    return run->done.future();
}

void ScanController::pruneAfterDeletion(const std::shared_ptr<Deletion>& run)
{
    auto media = gateway();
    media->access().then(aliveToken(), [this, run, media](const Result<MediaAccess>& after) {
        if (!after)
            return failDeletion(run);
        if (after->fingerprint() == run->startAccess.fingerprint())
            return finishDeletion(run, run->result->without(run->tally.gone), after.value());
        media->accessibleUris().then(
            aliveToken(), [this, run, access = after.value()](const Result<QSet<QString>>& scope) {
                if (!scope)
                    return failDeletion(run);
                if (scope->isEmpty())
                    qCInfo(lcApp) << "The host's scope after an access change is empty; library items leave the result";
                QSet<QString> leaving = run->tally.gone;
                for (const MediaItem& item : run->result->items())
                    if (!item.isDocument && !scope->contains(item.uri))
                        leaving.insert(item.uri);
                finishDeletion(run, run->result->without(leaving), access);
            });
    });
}

void ScanController::finishDeletion(const std::shared_ptr<Deletion>& run, const ScanResultPtr& result,
                                    const MediaAccess& access)
{
    const bool accessChanged = access.fingerprint() != run->startAccess.fingerprint();
    ScanState next = base(ScanStatus::Complete, access, result);
    next.deletion = run->tally.confirmed;
    if (accessChanged)
        next.message = scan_text::checkAccessChanged;
    setState(std::move(next));
    // The host has deleted: a controller gone before the save still answers with what was deleted.
    persist(result, access, std::nullopt, true).then([this, alive = aliveToken(), run](const Result<void>&) {
        if (!alive.alive())
            return run->done.complete(DeletionReply{false, run->tally.confirmed, std::nullopt}), void();
        if (persistError_ && state()->result) {
            // The save failed: the new result stays, with the failure sentence.
            ScanState kept = *state();
            kept.message = persistError_;
            setState(std::move(kept));
        }
        busy_ = false;
        run->done.complete(DeletionReply{false, run->tally.confirmed, std::nullopt});
    });
}

void ScanController::keepAfterFailedReply(const std::shared_ptr<Deletion>& run)
{
    gateway()->accessibleUris().then(aliveToken(), [this, run](const Result<QSet<QString>>& scope) {
        // What the host still offers tells which requested items went; when
        // it cannot say, the scan stays as it was. Either way the message
        // asks for a new scan to be sure.
        ScanResultPtr kept = run->result;
        if (scope) {
            QSet<QString> gone;
            for (const MediaItem& item : selectedItems(*run->result, run->uris))
                if (!item.isDocument && !scope->contains(item.uri))
                    gone.insert(item.uri);
            if (!gone.isEmpty())
                kept = run->result->without(gone);
        }
        ScanState next = base(ScanStatus::Error, run->startAccess, kept);
        next.message = scan_text::deletionFailed;
        setState(std::move(next));
        const auto finish = [this, run] {
            busy_ = false;
            run->done.complete(failedReply());
        };
        if (kept == run->result)
            return finish();
        persist(kept, run->startAccess, std::nullopt, true).then(aliveToken(), [finish](const Result<void>&) {
            finish();
        });
    });
}

void ScanController::failDeletion(const std::shared_ptr<Deletion>& run)
{
    ScanState next = base(ScanStatus::Error, run->startAccess, nullptr);
    next.message = scan_text::deletionFailed;
    setState(std::move(next));
    busy_ = false;
    run->done.complete(failedReply());
}

}  // namespace bn
