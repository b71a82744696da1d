/*
 * Turns a reference photo into a chosen face, then compares that face with the scan's images one
 * by one, publishing the progress as new states. Both paths get their faces through one cached
 * lookup, which asks for a preview and then the analyzer. Answers may come late, so callbacks
 * check that the object is alive and their ticket is current before they touch the state or the
 * cache. A choice needs a ticket from beginChoice, and a search needs a face already chosen.
 */
#include "app/features/people/application/PeopleSearch.h"

#include <algorithm>

#include "app/features/people/application/FaceSimilarity.h"
#include "app/features/photo_scan/application/DeletionGuard.h"

namespace bn {

bool isFaceCandidate(const MediaItem& item) { return item.isImage() && !item.isDocument; }

double bestFaceScore(const std::vector<double>& face, const std::vector<DetectedFace>& faces)
{
    double best = -1;
    for (const DetectedFace& other : faces) {
        const double score = faceSimilarity(face, other.embedding);
        if (score > best)  // false for NaN
            best = score;
    }
    return best;
}

// One search's own data, shared by searchNext and its pending callback. The face and the
// candidates are copies, so a scan result replaced within the same lineage does not shift `next`.
struct PeopleSearch::Run {
    Ticket ticket;
    LineagePtr lineage;
    std::vector<double> face;
    MediaItems candidates;
    std::size_t next = 0;
    std::vector<Found> found;
    Promise<void> done;
};

PeopleSearch::PeopleSearch(PeopleSearchDeps deps)
    : Notifier(std::make_shared<const PeopleState>()),
      deps_(std::move(deps))
{}

void PeopleSearch::onDispose()
{
    // Work still pending holds an old ticket from here on, so it cannot refill the cache that is
    // emptied next.
    generation_.next();
    cache_.clear();
    cacheOrder_.clear();
}

void PeopleSearch::update(const std::function<void(PeopleState&)>& change)
{
    PeopleState next = *state();
    change(next);
    setState(std::move(next));
}

Future<std::vector<DetectedFace>> PeopleSearch::faces(const MediaItem& item)
{
    // Taken before any waiting: if the generation is raised meanwhile, the answer is dropped
    // instead of going into a cache that observeLineage may have cleared.
    const Ticket ticket = generation_.current();
    CacheKey key{item.uri, item.revision};
    if (const auto cached = cache_.find(key); cached != cache_.end())
        return Future<std::vector<DetectedFace>>::ready(cached->second);
    Promise<std::vector<DetectedFace>> promise;
    const AliveToken alive = aliveToken();
    deps_.facePreview(item.uri).then(
        [this, alive, ticket, key, promise](const Result<std::optional<QByteArray>>& bytes) {
            // `alive` is tested first because generation_ belongs to this object, which may be
            // gone.
            if (!alive || !generation_.isCurrent(ticket) || !bytes.ok() || !bytes.value())
                return promise.complete(Error::io(kPhotoUnavailable)), void();
            deps_.analyzer()
                ->detect(*bytes.value())
                .then([this, alive, ticket, key, promise](const Result<std::vector<DetectedFace>>& found) {
                    if (!alive || !generation_.isCurrent(ticket))
                        return promise.complete(Error::io(kPhotoReviewChanged)), void();
                    if (!found.ok())
                        return promise.complete(found.error()), void();
                    // Two requests for one photo can both get here, as neither found it cached.
                    // Only the first adds the key, so cacheOrder_ holds every cached key exactly
                    // once and its front is an entry of cache_. With 2000 photos stored, a new one
                    // evicts the oldest and the size stays 2000.
                    if (!cache_.count(key)) {
                        if (cache_.size() >= kFaceCacheLimit) {
                            cache_.erase(cacheOrder_.front());
                            cacheOrder_.pop_front();
                        }
                        cacheOrder_.push_back(key);
                    }
                    cache_[key] = found.value();
                    promise.complete(found.value());
                });
        });
    return promise.future();
}

// The future completes with ok even after a failure or with a stale ticket; callers learn the
// outcome from the state.
Future<void> PeopleSearch::chooseFrom(Ticket ticket, const MediaItem& item, FacePicker pickFace)
{
    if (!isCurrent(ticket))
        return Future<void>::ready(ok());
    update([](PeopleState& s) {
        s.searching = true;
        s.message = kFindingFaces;
    });
    Promise<void> done;
    const AliveToken alive = aliveToken();
    // The end of a choice: a failure replaces the analyzer, and searching ends.
    const auto finish = [this, alive, ticket, done](const std::optional<Error>& failure) {
        if (alive && generation_.isCurrent(ticket)) {
            if (failure)
                deps_.replaceAnalyzer();
            update([&](PeopleState& s) {
                if (failure)
                    s.message = kFaceAnalysisFailed;
                s.searching = false;
            });
        }
        done.complete(ok());
    };
    faces(item).then([this, alive, ticket, finish, pickFace](const Result<std::vector<DetectedFace>>& found) {
        if (!alive || !generation_.isCurrent(ticket))
            return finish(std::nullopt);
        if (!found.ok())
            return finish(found.error());
        // Takes the face and ends the choice. Old matches and ticks belong to the previous face,
        // so they go with it; without a face the earlier selection stays.
        const auto take = [this, alive, ticket, finish](const std::optional<DetectedFace>& face) {
            if (alive && generation_.isCurrent(ticket) && face)
                update([&](PeopleState& s) {
                    s.selectedFace = *face;
                    s.message.reset();
                    s.matches.clear();
                    s.selected = IdSet();
                });
            finish(std::nullopt);
        };
        const std::vector<DetectedFace>& list = found.value();
        if (list.empty()) {
            update([](PeopleState& s) { s.message = kNoClearFace; });
            return finish(std::nullopt);
        }
        if (list.size() == 1)
            return take(list.front());
        pickFace(list).then([take, finish](const Result<std::optional<DetectedFace>>& picked) {
            if (!picked.ok())
                return finish(picked.error());
            take(picked.value());
        });
    });
    return done.future();
}

Future<void> PeopleSearch::search()
{
    const ScanResultPtr result = deps_.currentResult();
    if (!state()->selectedFace || !result || state()->searching)
        return Future<void>::ready(ok());
    auto run = std::make_shared<Run>();
    run->ticket = generation_.next();
    run->lineage = result->lineage();
    run->face = state()->selectedFace->embedding;
    for (const MediaItem& item : result->items())
        if (isFaceCandidate(item))
            run->candidates.push_back(item);
    update([&](PeopleState& s) {
        s.searching = true;
        s.checked = 0;
        s.total = qint64(run->candidates.size());
        s.unavailable = 0;
        s.matches.clear();
        s.selected = IdSet();
        s.message.reset();
    });
    searchNext(run);
    return run->done.future();
}

void PeopleSearch::searchNext(const std::shared_ptr<Run>& run)
{
    // Cached faces answer at once: those candidates are taken in this loop,
    // not by recursion, so a long run of them needs no stack.
    for (;;) {
        if (!isCurrent(run->ticket))
            return run->done.complete(ok()), void();
        if (run->next >= run->candidates.size())
            return finishSearch(run);
        // Checked before each photo: once the scan has another lineage, the copied candidates may
        // no longer match the library.
        const ScanResultPtr result = deps_.currentResult();
        if (!result || result->lineage() != run->lineage) {
            update([](PeopleState& s) { s.searching = false; });
            return run->done.complete(ok()), void();
        }
        const MediaItem item = run->candidates[run->next++];
        const Future<std::vector<DetectedFace>> found = faces(item);
        // Only one photo of a run is pending at a time. Its callback scores it and calls
        // searchNext again, which goes on at `next`.
        if (!found.isReady()) {
            found.then([this, alive = aliveToken(), run, item](const Result<std::vector<DetectedFace>>& faces) {
                if (!alive || !takeCandidate(*run, item, faces))
                    return run->done.complete(ok()), void();
                searchNext(run);
            });
            return;
        }
        if (!takeCandidate(*run, item, *found.result()))
            return run->done.complete(ok()), void();
    }
}

bool PeopleSearch::takeCandidate(Run& run, const MediaItem& item, const Result<std::vector<DetectedFace>>& found)
{
    if (!generation_.isCurrent(run.ticket))
        return false;
    // A photo matches through its best face alone: scores of 0.30 and 0.62 give 0.62, which passes
    // 0.45. A failed photo counts in both `unavailable` and `checked`, so `checked` still reaches
    // `total`.
    if (found.ok()) {
        const double score = bestFaceScore(run.face, found.value());
        if (score >= kFaceMatchThreshold)
            run.found.push_back({item, score});
    }
    update([&](PeopleState& s) {
        if (!found.ok())
            ++s.unavailable;
        ++s.checked;
        s.matches.clear();
        for (const Found& f : run.found)
            s.matches.push_back(f.item);
    });
    return true;
}

void PeopleSearch::finishSearch(const std::shared_ptr<Run>& run)
{
    // Until here the matches stand in the order found. The sort is stable, so equal scores keep
    // the scan's order, and no NaN can upset it because bestFaceScore drops them.
    std::stable_sort(run->found.begin(), run->found.end(),
                     [](const Found& a, const Found& b) { return a.score > b.score; });
    update([&](PeopleState& s) {
        s.matches.clear();
        for (const Found& f : run->found)
            s.matches.push_back(f.item);
        s.message = run->found.empty() ? kNoPossibleMatches : kReviewEachPhoto;
        s.searching = false;
    });
    run->done.complete(ok());
}

void PeopleSearch::stop()
{
    generation_.next();
    update([](PeopleState& s) {
        s.searching = false;
        s.message = kSearchStopped;
    });
}

void PeopleSearch::observeLineage(const LineagePtr& lineage)
{
    // The first lineage seen is only recorded, and so is one that follows none. A change from A to
    // B, or from A to none, goes on to the reset.
    const LineagePtr seen = std::exchange(seenLineage_, lineage);
    if (!seen || seen == lineage)
        return;
    generation_.next();
    cache_.clear();
    cacheOrder_.clear();
    update([](PeopleState& s) {
        s.searching = false;
        s.selectedFace.reset();
        s.matches.clear();
        s.selected = IdSet();
        s.message = kLibraryChanged;
    });
}

void PeopleSearch::toggle(const QString& uri, bool on)
{
    // Nothing is published when the tick already stands as asked. The limit blocks only new ticks,
    // so unticking still works at kMaxDeletion.
    if (on == state()->selected.contains(uri) || (on && state()->selected.size() >= kMaxDeletion))
        return;
    update([&](PeopleState& s) { s.selected = on ? s.selected.with({uri}) : s.selected.without({uri}); });
}

void PeopleSearch::keepSelected(const std::function<bool(const QString&)>& keep)
{
    QStringList kept;
    for (const QString& uri : state()->selected.items())
        if (keep(uri))
            kept << uri;
    // `kept` is a subset of the ticks, so equal sizes mean nothing was dropped and no new state is
    // needed.
    if (kept.size() != state()->selected.size())
        update([&](PeopleState& s) { s.selected = IdSet(kept); });
}

}  // namespace bn
