// The build-cache controller's scan: scan requests, the grants check, the
// folder walk and its outcome.
#include "app/features/build_caches/application/BuildCacheController.h"

#include <QStringList>
#include <QtDebug>
#include <algorithm>

#include "app/features/build_caches/application/BuildCacheMessages.h"
#include "base/Logging.h"
#include "base/Utf8.h"

namespace bn {

namespace {
namespace text = build_cache_text;
}

void BuildCacheController::requestScan(int request)
{
    if (request <= state()->lastScanRequest)
        return;
    // Before anything is loaded a request can only wait for a load that is
    // running or still to come; with none ahead it is dropped.
    const bool waits = state()->loaded || loadAhead_ || pendingLoad_;
    update([request, waits](BuildCacheState& s) {
        s.lastScanRequest = request;
        s.scanPending = waits;
    });
    if (!waits)
        return;
    if (state()->loaded && !state()->busy && !lock_->held()) {
        update([](BuildCacheState& s) { s.scanPending = false; });
        scan();
        return;
    }
    schedulePending();  // also covers a first load that is still missing
}

void BuildCacheController::scan()
{
    if (!beginOperation())
        return;
    gateway_->load().then(aliveToken(), [this](Result<DesktopSetup> reply) {
        if (!reply) {
            update([](BuildCacheState& s) { s.message = text::scanAccessUnreadable(); });
            endOperation();
            return;
        }
        update([&](BuildCacheState& s) {
            s.locations = reply.value().locations;
            s.settingsNotice = reply.value().settingsNotice.value_or(QString());
            s.dropUngrantedFolders();
        });
        if (state()->hasScanLocation()) {
            startWalk();
            return;
        }
        runGrant(true, [this](bool granted) {
            if (granted && state()->hasScanLocation())
                startWalk();
            else
                endOperation();
        });
    });
}

void BuildCacheController::startWalk()
{
    update([](BuildCacheState& s) {
        s.scanning = true;
        s.stopRequested = false;
        s.activity = ScanActivity{};
        s.message.clear();
        s.selected.clear();
    });
    const AliveToken token = aliveToken();
    walk_ = runner_->start(
        state()->locations,
        [this, token](const FolderScanProgress& progress) {
            if (!token.alive() || !state()->scanning)
                return;
            ScanActivity activity;
            for (const auto& path : progress.recentPaths)
                activity.paths.append(QString::fromStdString(path));
            activity.checked = progress.checked;
            update([&](BuildCacheState& s) { s.activity = activity; });
        },
        [this, token](const FolderScanOutcome& outcome) {
            if (!token.alive())
                return;
            finishWalk(outcome);
        });
}

namespace {

// What the user is told about the folders a completed walk left out: a name
// that is not valid UTF-8 is named (as well as it can be shown), anything
// else gets the advice about access and size.
QString skippedMessage(const std::vector<std::string>& skipped)
{
    std::vector<std::string> unnamed;
    bool unreadable = false;
    for (const auto& path : skipped) {
        if (isValidUtf8(path))
            unreadable = true;
        else
            unnamed.push_back(path);
    }
    QStringList parts;
    if (unreadable)
        parts << text::skippedLocations();
    if (!unnamed.empty())
        parts << text::unnamedFoldersSkipped(QString::fromUtf8(unnamed.front()), static_cast<int>(unnamed.size()));
    return parts.join(QLatin1Char(' '));
}

}  // namespace

void BuildCacheController::finishWalk(const FolderScanOutcome& outcome)
{
    auto walk = std::move(walk_);  // ends with this call
    update([&](BuildCacheState& s) { s.activity.checked = std::max(s.activity.checked, outcome.checked); });

    // A walk that found nothing because nothing could be walked is a failed
    // walk, not an empty result: the previous list stays.
    const bool nothingWalked = outcome.folders.empty() && outcome.startFoldersWalked == 0 && !outcome.skipped.empty();
    if (outcome.status == FolderScanOutcome::Status::Cancelled) {
        update([](BuildCacheState& s) { s.message = text::scanStopped(!s.folders.empty()); });
        finishScan();
        return;
    }
    if (outcome.status == FolderScanOutcome::Status::Failed || nothingWalked) {
        if (!outcome.error.empty())
            qCWarning(bn::lcApp, "Folder scan failed: %s", outcome.error.c_str());
        update([](BuildCacheState& s) { s.message = text::scanFailed(); });
        finishScan();
        return;
    }
    update([&](BuildCacheState& s) {
        s.folders = outcome.folders;
        s.sortFoldersLargestFirst();
        s.errors.clear();
        s.blocked.clear();
        s.scannedAt = clock_();
        s.message = skippedMessage(outcome.skipped);
    });
    runSave([this] {
        if (state()->stopRequested || !library_) {
            finishScan();
            return;
        }
        library_->scanAfterFolders().then(aliveToken(), [this](const Result<void>&) { finishScan(); });
    });
}

void BuildCacheController::finishScan()
{
    invalidateStorage();
    endOperation();
}

}  // namespace bn
