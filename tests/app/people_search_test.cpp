// The people screen's search with a fake analyzer and fake face previews:
// the match threshold (NaN never matches), ordering with stable ties, the
// progress in found order, Stop and a late reply dropped, unavailable
// photos, the choice of the reference face and its failure, a new library
// during a search, the face cache and the tick limit.
#include <gtest/gtest.h>
#include <cmath>
#include <map>

#include "app/features/people/application/PeopleSearch.h"
#include "app/features/photo_scan/application/DeletionGuard.h"

using namespace bn;

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using Faces = std::vector<DetectedFace>;
using Embedding = std::vector<double>;

// A unit vector along the first axis, so the cosine of another vector with it is that vector's
// first number divided by its length. For kAtThreshold the squares 81 + 289 + 25 + 4 + 1 make 400,
// the length is 20, and 9 / 20 is 0.45.
const Embedding kReference{1, 0, 0, 0, 0};
// Cosine with kReference: 0.45 exactly (9 / 20), just below, 0.6 and 12/13.
const Embedding kAtThreshold{9, 17, 5, 2, 1};
// The slightly smaller first number gives about 0.4499, close enough to catch a threshold that is
// rounded.
const Embedding kBelowThreshold{8.998, 17, 5, 2, 1};
const Embedding kPointSix{3, 4, 0, 0, 0};
const Embedding kHigh{12, 5, 0, 0, 0};
// The NaN spreads into the dot product and the length, and every ordered comparison with NaN is
// false.
const Embedding kNaN{std::nan(""), 0, 0, 0, 0};

DetectedFace face(Embedding embedding, QByteArray thumb = "jpeg") { return {std::move(thumb), std::move(embedding)}; }

// Answers each photo (its bytes are its uri) from a table, at once or when the test releases it.
class FakeAnalyzer final : public FaceAnalyzer {
public:
    std::map<QByteArray, Result<Faces>> answers;
    // While true, detect() stores its promise instead of answering. Set it after
    // chooseReference(), which needs its reply at once.
    bool hold = false;
    // In the order of the calls. Entries stay after release(), so an index keeps its meaning and
    // the size counts all the calls held so far.
    std::vector<std::pair<QByteArray, Promise<Faces>>> held;
    int detects = 0;
    bool closed = false;

    // A closed analyzer fails even when hold is set. The call is counted in each case, which lets
    // the cache test see whether a photo was analysed again.
    Future<Faces> detect(QByteArray image) override
    {
        ++detects;
        Promise<Faces> promise;
        if (closed)
            promise.complete(Error::io(kFaceReviewClosed));
        else if (hold)
            held.emplace_back(image, promise);
        else
            promise.complete(answer(image));
        return promise.future();
    }
    void close() override
    {
        // Set before the promises are completed, so a detect() started by one of these completions
        // fails at once instead of adding to the list being walked.
        closed = true;
        for (auto& [image, promise] : held)
            promise.complete(Error::io(kFaceReviewClosed));
        held.clear();
    }
    // A photo missing from the table has no faces, which is a valid answer and not a failure.
    Result<Faces> answer(const QByteArray& image) const
    {
        const auto found = answers.find(image);
        return found == answers.end() ? Result<Faces>(Faces{}) : found->second;
    }
    // The table is read now, not when detect() was called, so an answer can still be changed while
    // the request is held.
    void release(std::size_t i) { held[i].second.complete(answer(held[i].first)); }
};

MediaItem photo(const QString& uri, qint64 date = 0)
{
    MediaItem item;
    item.uri = uri;
    item.name = uri + QStringLiteral(".jpg");
    item.mime = QStringLiteral("image/jpeg");
    item.date = date;
    item.canDelete = true;
    item.revision = QStringLiteral("1");
    return item;
}

class PeopleSearchTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeAnalyzer> analyzer = std::make_shared<FakeAnalyzer>();
    int replaced = 0;
    QSet<QString> withoutPreview;
    // Null until scan() has run. The search reads it through currentResult, so assigning it
    // directly changes the library without telling the search.
    ScanResultPtr result;
    // The callbacks read the fixture's members at the time of each call, so a replaced analyzer or
    // result is seen at once. Declared last, the search is destroyed first, while the members its
    // callbacks use still exist.
    std::unique_ptr<PeopleSearch> search = std::make_unique<PeopleSearch>(PeopleSearchDeps{
        .facePreview =
            [this](const QString& uri) {
                return Future<std::optional<QByteArray>>::ready(
                    withoutPreview.contains(uri) ? std::nullopt : std::optional<QByteArray>(uri.toUtf8()));
            },
        .analyzer = [this] { return std::static_pointer_cast<FaceAnalyzer>(analyzer); },
        .replaceAnalyzer =
            [this] {
                ++replaced;
                analyzer->close();
                // The new fake starts with an empty table, so answers needed after a replacement
                // must be added again.
                analyzer = std::make_shared<FakeAnalyzer>();
            },
        .currentResult = [this] { return result; },
    });

    // A scan of `uris` (each with the faces given) and the reference face chosen.
    void scan(const std::vector<std::pair<QString, Faces>>& photos, LineagePtr lineage = nullptr)
    {
        ScanResult::Fields fields;
        for (const auto& [uri, faces] : photos) {
            fields.items.push_back(photo(uri));
            // Overwrites an earlier answer for the same uri, so a test that wants an error for a
            // scanned photo has to set it after the scan.
            analyzer->answers.insert_or_assign(uri.toUtf8(), faces);
        }
        fields.lineage = std::move(lineage);
        result = ScanResult::make(std::move(fields));
        // Tells the search which library is current, as the screen's watch would. With a null
        // lineage the result gets a new one, which counts as a new library.
        search->observeLineage(result->lineage());
    }
    void chooseReference()
    {
        analyzer->answers.insert_or_assign("reference", Faces{face(kReference)});
        // No picker is needed, because a photo with exactly one face is taken without asking.
        search->chooseFrom(search->beginChoice(), photo("reference"), nullptr);
        ASSERT_TRUE(search->state()->selectedFace);
    }
    QStringList matches() const
    {
        QStringList uris;
        for (const MediaItem& item : search->state()->matches)
            uris << item.uri;
        return uris;
    }
};

TEST_F(PeopleSearchTest, ThresholdIsInclusiveAndNaNNeverMatches)
{
    struct Case {
        const char* name;
        Faces faces;
        bool match;
    };
    const std::vector<Case> cases{
        {"exactly 0.45", {face(kAtThreshold)}, true}, {"just below 0.45", {face(kBelowThreshold)}, false},
        {"NaN alone", {face(kNaN)}, false},           {"NaN next to a match", {face(kNaN), face(kPointSix)}, true},
        {"another length", {face({1, 0})}, false},    {"no faces", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the scoring function alone first; the same cases then go through a whole search,
        // where each case name serves as the uri.
        EXPECT_EQ(bestFaceScore(kReference, c.faces) >= kFaceMatchThreshold, c.match);
    }
    std::vector<std::pair<QString, Faces>> photos;
    for (const Case& c : cases)
        photos.emplace_back(QString::fromUtf8(c.name), c.faces);
    scan(photos);
    chooseReference();
    search->search();
    // Found in the opposite order: the photo at exactly 0.45 comes earlier in the scan, but the
    // final sort puts the 0.6 one ahead of it.
    EXPECT_EQ(matches(), (QStringList{"NaN next to a match", "exactly 0.45"}));  // 0.6 first
    EXPECT_FALSE(search->state()->searching);
    // Photos that do not match, and those without faces, are counted as checked too.
    EXPECT_EQ(search->state()->checked, qint64(cases.size()));
}

TEST_F(PeopleSearchTest, ProgressShowsFoundOrderAndTheEndSortsByScoreWithStableTies)
{
    scan({{"a", {face(kPointSix)}}, {"b", {face(kHigh)}}, {"c", {}}, {"d", {face(kPointSix)}}});
    chooseReference();
    std::vector<QStringList> seen;
    auto sub = search->listen([&](const auto& s) {
        // Only states from the running search are recorded, so the last entry is the list just
        // before the final sort.
        if (s->searching) {
            QStringList uris;
            for (const MediaItem& item : s->matches)
                uris << item.uri;
            seen.push_back(uris);
        }
    });
    search->search();
    EXPECT_EQ(seen.back(), (QStringList{"a", "b", "d"}));
    // b scores 12/13, about 0.92, and moves to the front. a and d tie at 0.6 and keep the order in
    // which they were found.
    EXPECT_EQ(matches(), (QStringList{"b", "a", "d"}));
    EXPECT_EQ(search->state()->message, kReviewEachPhoto);
}

TEST_F(PeopleSearchTest, StopKeepsPartialMatchesUnsortedAndDropsTheLateReply)
{
    scan({{"a", {face(kPointSix)}}, {"b", {face(kHigh)}}, {"c", {face(kHigh)}}});
    chooseReference();
    analyzer->hold = true;
    const Future<void> done = search->search();
    analyzer->release(0);
    analyzer->release(1);
    // Photos are asked for one at a time: each release let the search go on to the next, so the
    // request for c is now the one waiting.
    ASSERT_EQ(analyzer->held.size(), 3u);
    search->stop();
    EXPECT_FALSE(search->state()->searching);
    EXPECT_EQ(search->state()->message, kSearchStopped);
    // Sorted by score, b would come first; a stopped search leaves the found order.
    EXPECT_EQ(matches(), (QStringList{"a", "b"}));
    const auto before = search->state();
    analyzer->release(2);  // the reply of the stopped search
    EXPECT_EQ(search->state(), before);
    EXPECT_TRUE(done.isReady());
    // Its faces were not cached either: a new search asks again.
    EXPECT_EQ(search->cachedPhotos(), 3u);  // reference, a, b
}

TEST_F(PeopleSearchTest, PhotosWithoutPreviewOrAnalysisCountAsUnavailable)
{
    scan({{"a", {face(kHigh)}}, {"gone", {}}, {"broken", {}}, {"d", {}}});
    withoutPreview.insert(QStringLiteral("gone"));
    // Set after scan(), which has just stored an empty face list for this uri.
    analyzer->answers.insert_or_assign("broken", Error::io(kFaceImageNotAnalyzed));
    chooseReference();
    search->search();
    EXPECT_EQ(search->state()->unavailable, 2);
    // The two unavailable photos are part of the four checked. Photo d has no faces but was
    // analysed, so it is not unavailable.
    EXPECT_EQ(search->state()->checked, 4);
    EXPECT_EQ(matches(), QStringList{"a"});
    EXPECT_EQ(replaced, 0);  // only a failing reference photo replaces the analyzer
}

TEST_F(PeopleSearchTest, ChoosingTheReferenceFace)
{
    scan({{"a", {}}});
    int sheets = 0;
    std::optional<DetectedFace> answer;
    // Reads the answer variable on each call. While that is empty, the picker behaves like a sheet
    // closed without a choice.
    const PeopleSearch::FacePicker picker = [&](const Faces& faces) {
        ++sheets;
        EXPECT_EQ(faces.size(), 3u);
        return Future<std::optional<DetectedFace>>::ready(answer);
    };
    const auto choose = [&](const QString& uri, Result<Faces> faces) {
        analyzer->answers.insert_or_assign(uri.toUtf8(), std::move(faces));
        search->chooseFrom(search->beginChoice(), photo(uri), picker);
    };

    choose("none", Faces{});
    EXPECT_EQ(search->state()->message, kNoClearFace);
    EXPECT_FALSE(search->state()->selectedFace);

    choose("one", Faces{face(kHigh, "one")});
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(search->state()->selectedFace->thumbnail, "one");
    EXPECT_FALSE(search->state()->message);

    choose("three", Faces{face(kHigh, "x"), face(kHigh, "y"), face(kHigh, "z")});  // dismissed
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(search->state()->selectedFace->thumbnail, "one");
    // Dismissing the sheet keeps the earlier face and leaves the progress message as it was, but
    // the search must no longer be marked as running.
    EXPECT_EQ(search->state()->message, kFindingFaces);
    EXPECT_FALSE(search->state()->searching);

    answer = face(kHigh, "y");
    // Without its entry the fake would report no faces, so getting "y" below proves that the faces
    // came from the cache.
    analyzer->answers.erase("three");  // cached: not analysed again
    search->chooseFrom(search->beginChoice(), photo("three"), picker);
    EXPECT_EQ(search->state()->selectedFace->thumbnail, "y");

    // Holds on to the analyzer in use, because the failure puts another one in the fixture and the
    // old one's closed flag is checked afterwards.
    const auto failing = analyzer;
    choose("bad", Error::io(kFaceImageNotAnalyzed));
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(failing->closed);
    EXPECT_EQ(search->state()->message, kFaceAnalysisFailed);
    EXPECT_FALSE(search->state()->searching);
}

TEST_F(PeopleSearchTest, ANewLibraryStopsTheSearchAndResets)
{
    scan({{"a", {face(kHigh)}}, {"b", {face(kHigh)}}});
    scan({{"a", {face(kHigh)}}, {"b", {face(kHigh)}}}, result->lineage());  // same lineage: no reset
    chooseReference();
    analyzer->hold = true;
    search->search();
    // Gives the running search a match and a cached photo, so the reset has something to clear.
    analyzer->release(0);
    scan({{"a", {face(kHigh)}}});  // a new scan
    EXPECT_EQ(search->state()->message, kLibraryChanged);
    EXPECT_FALSE(search->state()->selectedFace);
    EXPECT_FALSE(search->state()->searching);
    EXPECT_TRUE(search->state()->matches.empty());
    EXPECT_EQ(search->cachedPhotos(), 0u);
    // The request for b belongs to the old library, and its late reply must not change the
    // message.
    analyzer->release(1);
    EXPECT_EQ(search->state()->message, kLibraryChanged);
}

TEST_F(PeopleSearchTest, ALineageChangeBetweenCandidatesEndsTheSearchQuietly)
{
    scan({{"a", {face(kHigh)}}, {"b", {face(kHigh)}}});
    chooseReference();
    analyzer->hold = true;
    search->search();
    // A result of another lineage, not yet seen by the screen's watch.
    ScanResult::Fields fields;
    fields.items = result->items();
    // observeLineage() is left out on purpose, so the search has to find the change itself through
    // currentResult after the reply for a.
    result = ScanResult::make(std::move(fields));
    analyzer->release(0);
    EXPECT_FALSE(search->state()->searching);
    EXPECT_EQ(matches(), QStringList{"a"});
    EXPECT_FALSE(search->state()->message);
}

TEST_F(PeopleSearchTest, TheFaceCacheDropsTheOldestPhotoFirst)
{
    std::vector<std::pair<QString, Faces>> photos;
    for (std::size_t i = 0; i < kFaceCacheLimit; ++i)
        photos.emplace_back(QString::number(i), Faces{});
    scan(photos);
    chooseReference();  // the first photo cached
    search->search();   // the last of these is the 2001st: the reference photo leaves
    EXPECT_EQ(search->cachedPhotos(), kFaceCacheLimit);
    // The count after the first full search. Any photo that had dropped out of the cache would
    // raise it in the second one.
    const int detects = analyzer->detects;
    search->search();  // every photo cached: nothing analysed again
    EXPECT_EQ(analyzer->detects, detects);
    chooseReference();
    // The reference photo had been dropped, so choosing it again costs exactly one more analysis.
    EXPECT_EQ(analyzer->detects, detects + 1);
}

TEST_F(PeopleSearchTest, TicksStopAtTheDeletionLimit)
{
    for (int i = 0; i < kMaxDeletion; ++i)
        search->toggle(QString::number(i), true);
    search->toggle(QStringLiteral("one more"), true);
    EXPECT_EQ(search->state()->selected.size(), kMaxDeletion);
    EXPECT_FALSE(search->state()->selected.contains(QStringLiteral("one more")));
    // Unticking one photo frees a place, so the tick refused above is now accepted.
    search->toggle(QStringLiteral("7"), false);
    search->toggle(QStringLiteral("one more"), true);
    EXPECT_TRUE(search->state()->selected.contains(QStringLiteral("one more")));
    search->keepSelected([](const QString& uri) { return uri != QStringLiteral("one more"); });
    // The selection was full again after the swap, and the filter removes just "one more", which
    // leaves one below the limit.
    EXPECT_EQ(search->state()->selected.size(), kMaxDeletion - 1);
}

TEST_F(PeopleSearchTest, DisposingStopsRunningWorkWithoutPublishing)
{
    scan({{"a", {face(kHigh)}}, {"b", {face(kHigh)}}});
    chooseReference();
    analyzer->hold = true;
    const Future<void> done = search->search();
    const auto before = search->state();
    search->dispose();
    // Completes the request still held with an error. That ends the search's future, but after
    // dispose() the state must stay as it was.
    analyzer->close();  // what the provider does once the screen has gone
    EXPECT_EQ(search->state(), before);
    EXPECT_TRUE(done.isReady());
}

}  // namespace
