#pragma once
// The face search of the people screen: the reference face, a search of the
// current scan's images for possible matches, and the ticks for removal.
//
//   PeopleSearch search(deps);
//   const auto token = search.beginChoice();        // before the pickers open
//   search.chooseFrom(token, item, pickFace);        // finds the faces, asks pickFace when several
//   search.search();                                 // compares every image of the current scan
//   search.stop();                                   // keeps the partial matches in the order found
//
// Every operation that makes older work stale raises a generation: work of
// an older generation finishes without publishing anything. The faces of a
// photo are cached by uri and revision (at most kFaceCacheLimit photos, the
// oldest inserted leaves first). Face data is never logged.
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/state/Future.h"
#include "app/core/state/Lifetime.h"
#include "app/core/state/Notifier.h"
#include "app/features/people/application/FaceAnalyzer.h"
#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/services/LocalData.h"

namespace bn {

inline constexpr std::size_t kFaceCacheLimit = 2000;
inline constexpr double kFaceMatchThreshold = 0.45;

inline const QString kFindingFaces = QStringLiteral("Finding faces\u2026");
inline const QString kNoClearFace = QStringLiteral("No clear face found. Try another photo.");
inline const QString kFaceAnalysisFailed = QStringLiteral("Face analysis couldn\u2019t start. Try another photo.");
inline const QString kReviewEachPhoto = QStringLiteral("Review each photo before selecting.");
inline const QString kNoPossibleMatches = QStringLiteral("No possible matches found.");
inline const QString kSearchStopped = QStringLiteral("Search stopped. Partial matches are shown.");
inline const QString kLibraryChanged = QStringLiteral("Your library changed. Choose a photo again.");
inline const QString kPhotoUnavailable = QStringLiteral("Photo unavailable");
inline const QString kPhotoReviewChanged = QStringLiteral("Photo review changed");

struct PeopleState {
    std::optional<DetectedFace> selectedFace;
    IdSet selected;  // uris ticked for removal
    MediaItems matches;
    bool searching = false;
    qint64 checked = 0;
    qint64 total = 0;
    qint64 unavailable = 0;
    std::optional<QString> message;
};

// What the search needs from the rest of the app (the screen wires the
// providers; tests pass fakes).
struct PeopleSearchDeps {
    std::function<Future<std::optional<QByteArray>>(const QString& uri)> facePreview;
    std::function<std::shared_ptr<FaceAnalyzer>()> analyzer;
    // Closes the current analyzer and makes the next analyzer() a fresh one.
    std::function<void()> replaceAnalyzer;
    std::function<ScanResultPtr()> currentResult;
};

// The images a search compares, and the reference photo picker offers:
// images from the library (not picked documents).
bool isFaceCandidate(const MediaItem& item);

// The best similarity between `face` and any of `faces`, from -1; NaN never counts.
double bestFaceScore(const std::vector<double>& face, const std::vector<DetectedFace>& faces);

class PeopleSearch : public Notifier<PeopleState> {
public:
    using Ticket = std::uint64_t;
    // Shows the choice among several faces; none when dismissed.
    using FacePicker = std::function<Future<std::optional<DetectedFace>>(const std::vector<DetectedFace>&)>;

    explicit PeopleSearch(PeopleSearchDeps deps);

    // Starts a choice: older work becomes stale. The ticket goes to chooseFrom.
    Ticket beginChoice() { return generation_.next(); }
    bool isCurrent(Ticket ticket) const { return isAlive() && generation_.isCurrent(ticket); }
    // Finds the faces of the reference photo and takes one; completes when done.
    Future<void> chooseFrom(Ticket ticket, const MediaItem& item, FacePicker pickFace);
    // Compares the chosen face with every candidate of the current result.
    Future<void> search();
    void stop();
    // The scan result's lineage as the screen saw it; a change from one
    // lineage to another (or to none) resets the screen.
    void observeLineage(const LineagePtr& lineage);
    // A tick (on) or an untick; a tick is ignored at kMaxDeletion ticks.
    void toggle(const QString& uri, bool on);
    // Keeps only the ticks `keep` accepts (protected uris and items that left the scan go).
    void keepSelected(const std::function<bool(const QString&)>& keep);

    // The faces of one item: cached, else its face preview through the analyzer.
    Future<std::vector<DetectedFace>> faces(const MediaItem& item);
    std::size_t cachedPhotos() const { return cache_.size(); }

protected:
    void onDispose() override;

private:
    using CacheKey = std::pair<QString, QString>;  // uri, revision
    struct Found {
        MediaItem item;
        double score;
    };
    struct Run;
    void searchNext(const std::shared_ptr<Run>& run);
    // Scores one candidate's faces and publishes the progress; false when the search went stale.
    bool takeCandidate(Run& run, const MediaItem& item, const Result<std::vector<DetectedFace>>& found);
    void finishSearch(const std::shared_ptr<Run>& run);
    void update(const std::function<void(PeopleState&)>& change);

    PeopleSearchDeps deps_;
    Generation generation_;
    std::map<CacheKey, std::vector<DetectedFace>> cache_;
    std::deque<CacheKey> cacheOrder_;
    LineagePtr seenLineage_;
};

}  // namespace bn
