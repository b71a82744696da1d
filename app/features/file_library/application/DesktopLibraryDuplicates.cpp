// The desktop library controller's duplicate check. Files of equal size are
// candidates; the host digests them many at a time: first the start (and,
// for a large file, the end) of each, or the whole of a small file, then the
// whole content of the files whose part digests agree with another one's.
// Files whose size and whole SHA-256 digest agree form the new duplicate
// groups. The per-file steps run off the UI thread; progress is published at
// most every kProgressInterval and the groups once, at the end.
#include "app/features/file_library/application/DesktopLibraryController.h"

#include <QElapsedTimer>
#include <QtDebug>
#include <algorithm>

#include "app/core/state/OffMainThread.h"
#include "app/features/file_library/application/DesktopLibraryMessages.h"
#include "app/features/file_library/application/DuplicateRounds.h"
#include "base/Logging.h"
#include "protocol/ErrorCodes.h"

namespace bn {

namespace text = library_text;
namespace rounds = duplicate_rounds;

namespace {

constexpr qint64 kProgressIntervalMs = 100;

// Runs `work` on a pool thread; the future completes on the main thread.
// The work reaches its run through a plain pointer: the run's guard must be
// released on the main thread, and the continuation holds the run there
// until the work has ended.
Future<void> inBackground(std::function<void()> work)
{
    return offMainThread<void>([work = std::move(work)] {
        work();
        return ok();
    });
}

}  // namespace

struct DesktopLibraryController::Comparison {
    // Every step holds the run; a step dropped because the controller died
    // releases it, and the guard then completes the comparison's future.
    PromiseGuard<void> done{ok()};
    ScanPtr scan;  // the scan the comparison started from
    std::vector<EntryPtr> candidates;
    std::vector<std::string> parts;    // per candidate: the digest of its start (and end)
    std::vector<std::string> digests;  // per candidate: the digest of its whole content
    bool whole = false;                // the round: part reads, then whole reads
    std::vector<std::size_t> round;    // the candidates the round reads
    std::size_t next = 0;              // in `round`
    qint64 settled = 0;                // candidates whose outcome is known
    std::int64_t failed = 0;
    QElapsedTimer sincePublish;
    ScanPtr compared;  // the scan with the new groups, once every round is done
    QString scope;     // the review the outcome belongs to
};

Future<void> DesktopLibraryController::checkDuplicates(const QString& scope)
{
    if (running_ || !state()->scan || !begin())
        return Future<void>::ready(ok());
    cancelRequested_ = false;
    auto run = std::make_shared<Comparison>();
    run->scan = state()->scan;
    run->scope = scope;
    publishState({.busy = true, .stage = text::comparingStage()});
    inBackground([r = run.get()] {
        r->candidates = rounds::candidates(*r->scan);
    }).then(aliveToken(), [this, run](const Result<void>&) { startComparison(run); });
    return run->done.future();
}

void DesktopLibraryController::startComparison(const std::shared_ptr<Comparison>& run)
{
    const std::size_t n = run->candidates.size();
    run->parts.assign(n, {});
    run->digests.assign(n, {});
    run->round.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        run->round[i] = i;
    run->sincePublish.start();
    publishState(
        {.activity = ScanActivity{}, .busy = true, .stage = text::comparingStage(), .total = static_cast<qint64>(n)});
    gateway_->begin().then(aliveToken(), [this, run](const Result<void>& begun) {
        if (!begun) {
            qCWarning(lcApp, "Comparison did not start: %s", qUtf8Printable(begun.error().message));
            return endComparison(run, text::comparisonNotStarted());
        }
        compareNext(run);
    });
}

void DesktopLibraryController::compareNext(const std::shared_ptr<Comparison>& run)
{
    if (cancelRequested_)
        return endComparison(run, text::comparisonStopped());
    if (run->next >= run->round.size())
        return endRound(run);
    const std::size_t from = run->next;
    const std::size_t to = rounds::batchEnd(run->candidates, run->round, from, run->whole);
    std::vector<EntryPtr> batch;
    batch.reserve(to - from);
    for (std::size_t k = from; k < to; ++k)
        batch.push_back(run->candidates[run->round[k]]);
    gateway_->compare(batch, run->whole)
        .then(aliveToken(), [this, run, from, to](const Result<std::vector<ContentDigest>>& reply) {
            if (cancelRequested_)
                return endComparison(run, text::comparisonStopped());
            if (!reply) {
                const Error& e = reply.error();
                if (e.kind == ErrorKind::Host
                    && (e.code == QLatin1String(protocol::error_code::busy)
                        || e.code == QLatin1String(protocol::error_code::cancelled)))
                    // Not files that failed: the host refused or stopped the work,
                    // so the comparison is incomplete and must not be published.
                    return endComparison(run, text::comparisonFailed());
                run->failed += static_cast<std::int64_t>(to - from);
                run->settled += static_cast<qint64>(to - from);
            } else {
                takeAnswers(run, from, reply.value());
            }
            run->next = to;
            publishComparisonProgress(run, to >= run->round.size());
            compareNext(run);
        });
}

void DesktopLibraryController::takeAnswers(const std::shared_ptr<Comparison>& run, std::size_t from,
                                           const std::vector<ContentDigest>& answers)
{
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const std::size_t i = run->round[from + k];
        const ContentDigest& answer = answers[k];
        if (!answer.error.empty() || !rounds::isDigest(answer.digest)) {
            ++run->failed;
            ++run->settled;
        } else if (answer.whole) {
            run->digests[i] = answer.digest;
            ++run->settled;
        } else if (run->whole) {
            // A part where the whole was asked for proves nothing.
            ++run->failed;
            ++run->settled;
        } else {
            run->parts[i] = answer.digest;
        }
    }
}

void DesktopLibraryController::publishComparisonProgress(const std::shared_ptr<Comparison>& run, bool force)
{
    if (!force && run->sincePublish.elapsed() < kProgressIntervalMs)
        return;
    run->sincePublish.restart();
    // The last files of the latest call, newest first.
    ScanActivity activity;
    for (std::size_t k = run->next; k > 0 && activity.paths.size() < ScanActivity::kMaxPaths; --k)
        activity.paths.append(QString::fromStdString(run->candidates[run->round[k - 1]]->path));
    activity.checked = run->settled;
    publishState({.activity = std::move(activity),
                  .busy = true,
                  .processed = run->settled,
                  .stage = text::comparingStage(),
                  .total = static_cast<qint64>(run->candidates.size())});
}

void DesktopLibraryController::endRound(const std::shared_ptr<Comparison>& run)
{
    if (run->whole)
        return inBackground([r = run.get()] {
                   r->compared = std::make_shared<const DesktopLibraryScan>(
                       r->scan->copy({.groups = rounds::groupsByDigest(r->candidates, r->digests),
                                      .duplicatesChecked = true,
                                      .skipped = r->scan->skipped() + r->failed}));
                   // What the reviews look up is made here too.
                   r->compared->prepare();
               })
            .then(aliveToken(), [this, run](const Result<void>&) {
                if (cancelRequested_)
                    return endComparison(run, text::comparisonStopped());
                finishComparison(run);
            });
    inBackground([r = run.get()] {
        r->round = rounds::needWholeRead(r->candidates, r->parts);
        // Largest first, so the host's readers end together rather than
        // one of them reading the largest file alone at the end.
        std::stable_sort(r->round.begin(), r->round.end(), [&](std::size_t a, std::size_t b) {
            return r->candidates[a]->bytes > r->candidates[b]->bytes;
        });
        // A part digest no other file shares settles its file: no copies.
        std::size_t parted = 0;
        for (const std::string& part : r->parts)
            parted += part.empty() ? 0 : 1;
        r->settled += static_cast<qint64>(parted - r->round.size());
        r->parts = {};
    }).then(aliveToken(), [this, run](const Result<void>&) {
        run->whole = true;
        run->next = 0;
        compareNext(run);
    });
}

void DesktopLibraryController::finishComparison(const std::shared_ptr<Comparison>& run)
{
    const ScanPtr compared = run->compared;
    const auto total = static_cast<qint64>(run->candidates.size());
    publishState({.busy = true, .processed = total, .stage = text::savingComparisonStage(), .total = total});
    save(compared).then(aliveToken(), [this, run, compared](const Result<bool>& saved) {
        QString message;
        if (!saved.value())
            message = text::savingFailed();
        else if (run->failed > 0)
            message = text::compareFailures(run->failed);
        publishState({.message = message, .scan = compared, .scope = run->scope});
        endComparison(run, QString());
    });
}

void DesktopLibraryController::endComparison(const std::shared_ptr<Comparison>& run, const QString& message)
{
    end();
    // A stopped or failed run keeps the scan it started from.
    if (state()->busy)
        publishState({.message = message, .scan = run->scan, .scope = run->scope});
    run->done.complete(ok());
}

}  // namespace bn
