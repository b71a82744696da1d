#pragma once
// ScanController: the one controller behind every photo-library screen. It
// asks the media gateway for access, runs library scans through the media
// scanner, merges a rescan into the previous result, runs the checks on
// demand (LibraryAnalysis), hands every result to the scan cache and records
// a scan summary. No operation fails towards its caller: every failure
// becomes a status and one sentence in the published ScanState.
// Its operations live in one file per job: ScanController.cpp (access,
// state, cache), ScanRun.cpp (scans and merging), ScanCheck.cpp (the checks),
// ScanDelete.cpp (deletion).
//
//   auto scan = container.notifier(scanControllerProvider);
//   scan->start();                               // Future<void>, completes when the scan has ended
//   scan->analyze(CleanupCategory::Duplicates);
//   scan->cancel();
//   scan->deleteItems(uris).then([](const Result<DeletionReply>& r) { ... });  // never an error
#include <QDateTime>
#include <memory>
#include <optional>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/features/photo_similar/domain/AnalysisCache.h"
#include "app/services/media/MediaGateway.h"

namespace bn {

// What one deleteItems call did. Refused: nothing was asked and nothing
// changed. Otherwise `outcome` is the host's answer counted over the
// requested uris (DeletionTally), or none when the deletion failed and
// `message` says so.
struct DeletionReply {
    bool refused = true;
    std::optional<DeletionOutcome> outcome;
    std::optional<QString> message;
};

class ScanController : public Notifier<ScanState> {
public:
    explicit ScanController(Ref ref);

    Future<void> start(bool requestPermission = true);
    Future<void> manageAccess();
    Future<void> pickDocuments();
    Future<void> openSettings();
    void cancel();
    Future<void> analyze(CleanupCategory category);
    // Deletes photos and videos of the current result permanently through the
    // host (which may ask the user again). Refuses, silently, any selection
    // isDeletableSelection refuses.
    Future<DeletionReply> deleteItems(const QStringList& uris);

    bool isBusy() const { return busy_; }
    const std::optional<SavedScan>& savedScan() const { return savedScan_; }

private:
    struct Run;
    class RunEnd;
    struct Busy;
    // Sessions and publishing.
    QString makeToken(bool analysis);
    ScanState base(ScanStatus status, const MediaAccess& access, ScanResultPtr result) const;
    std::optional<QDateTime> lastScan() const;
    // Ends the run's host session (once, only after a successful begin) and clears the token.
    void endSession(const std::shared_ptr<Run>& run);
    // The same for a controller that has gone: only the host is told.
    static void endHostSession(const std::shared_ptr<Run>& run);
    Future<void> persist(const ScanResultPtr& result, const MediaAccess& access,
                         std::optional<QDateTime> scannedAt = std::nullopt, bool invalidateOnFailure = false);
    Future<void> forgetSavedScan();
    // Publishes a failed run's outcome: at once, or, when the access changed,
    // after the saved scan is forgotten (not at all by a controller gone by then).
    void publishFailure(std::function<void()> publish);
    // Sets busy_ for a user operation that fails with `failure`.
    Busy beginBusy(QString failure);
    std::shared_ptr<MediaGateway> gateway();
    QDateTime now();

    // The scan (ScanRun.cpp).
    Future<void> runScan(const MediaAccess& access);
    void scanProgress(const std::shared_ptr<Run>& run, const QString& stage, qint64 processed,
                      std::optional<qint64> total);
    // Saves a finished scan, records its summary and publishes it.
    void completeScan(const std::shared_ptr<Run>& run, const ScanResultPtr& result, const MediaAccess& access,
                      const RunEnd& end);
    void endScanRun(const std::shared_ptr<Run>& run, const RunEnd& end);
    void failScanRun(const std::shared_ptr<Run>& run, const RunEnd& end);
    // The check (ScanCheck.cpp).
    Future<void> runCheck(CleanupCategory category);
    void checkProgress(const std::shared_ptr<Run>& run, const QString& stage, qint64 processed, qint64 total);
    // Saves a finished check and publishes it.
    void completeCheck(const std::shared_ptr<Run>& run, const ScanResultPtr& result, const MediaAccess& access,
                       const RunEnd& end);
    void failCheck(const std::shared_ptr<Run>& run, const RunEnd& end);
    // The deletion (ScanDelete.cpp).
    struct Deletion;
    void pruneAfterDeletion(const std::shared_ptr<Deletion>& run);
    void finishDeletion(const std::shared_ptr<Deletion>& run, const ScanResultPtr& result, const MediaAccess& access);
    void failDeletion(const std::shared_ptr<Deletion>& run);
    // The host's delete reply failed or could not be read: the scan stays,
    // without the requested items the host no longer offers.
    void keepAfterFailedReply(const std::shared_ptr<Deletion>& run);

    Ref ref_;
    bool busy_ = false;
    bool cancelRequested_ = false;
    std::optional<MediaAccess> changedAccess_;
    std::optional<QString> sessionToken_;
    qint64 sessionCounter_ = 0;
    std::shared_ptr<AnalysisCache> analysisCache_ = std::make_shared<AnalysisCache>();
    std::optional<SavedScan> savedScan_;
    std::optional<QString> persistError_;
    Future<void> persistChain_ = Future<void>::ready(ok());
};

extern const NotifierProvider<ScanController> scanControllerProvider;

}  // namespace bn
