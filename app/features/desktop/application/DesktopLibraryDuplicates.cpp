// The desktop library controller's duplicate check: files of equal size are
// hashed by the host one at a time, and files whose size and SHA-256 digest
// agree form the new duplicate groups.
#include "app/features/desktop/application/DesktopLibraryController.h"

#include <QtDebug>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "app/features/desktop/application/DesktopLibraryMessages.h"
#include "base/Logging.h"
#include "protocol/ErrorCodes.h"

namespace bn {

namespace text = library_text;

namespace {

// Exactly 64 lowercase hexadecimal digits.
bool isDigest(const std::string& hash)
{
    if (hash.size() != 64)
        return false;
    for (char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The files that could be copies of one another: not applications, not
// empty, one link, one entry per file, in buckets of equal size with two or
// more files; buckets in the order their size was first met.
std::vector<EntryPtr> candidates(const DesktopLibraryScan& scan)
{
    std::unordered_set<std::string> files;
    std::unordered_map<std::int64_t, std::size_t> bucketOf;
    std::vector<std::vector<EntryPtr>> buckets;
    for (const EntryPtr& entry : scan.entries()) {
        if (entry->app || entry->bytes < 1 || entry->links > 1 || !files.insert(entry->fileId).second)
            continue;
        auto [at, added] = bucketOf.try_emplace(entry->bytes, buckets.size());
        if (added)
            buckets.emplace_back();
        buckets[at->second].push_back(entry);
    }
    std::vector<EntryPtr> result;
    for (auto& bucket : buckets)
        if (bucket.size() >= 2)
            result.insert(result.end(), bucket.begin(), bucket.end());
    return result;
}

}  // namespace

struct DesktopLibraryController::Comparison {
    Promise<void> done;
    ScanPtr scan;  // the scan the comparison started from
    std::vector<EntryPtr> candidates;
    std::size_t next = 0;
    std::int64_t failed = 0;
    std::vector<std::string> keys;  // group keys in the order they were created
    std::unordered_map<std::string, DuplicateGroup> groups;
};

Future<void> DesktopLibraryController::checkDuplicates()
{
    if (running_ || !state()->scan || !begin())
        return Future<void>::ready(ok());
    cancelRequested_ = false;
    auto run = std::make_shared<Comparison>();
    run->scan = state()->scan;
    run->candidates = candidates(*run->scan);
    const auto total = static_cast<qint64>(run->candidates.size());
    publishState({.busy = true, .stage = text::comparingStage(), .total = total});
    gateway_->begin([this, token = aliveToken(), run](Result<void> begun) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        if (!begun) {
            qCWarning(lcApp, "Comparison did not start: %s", qUtf8Printable(begun.error().message));
            return endComparison(run, text::comparisonNotStarted());
        }
        compareNext(run);
    });
    return run->done.future();
}

void DesktopLibraryController::compareNext(const std::shared_ptr<Comparison>& run)
{
    if (cancelRequested_)
        return endComparison(run, text::comparisonStopped());
    const auto total = static_cast<qint64>(run->candidates.size());
    if (run->next >= run->candidates.size())
        return finishComparison(run);
    const std::size_t i = run->next;
    const EntryPtr entry = run->candidates[i];
    const ScanActivity before = state()->activity.value_or(ScanActivity{});
    publishState({.activity = before.visit(QString::fromStdString(entry->path)),
                  .busy = true,
                  .processed = static_cast<qint64>(i),
                  .stage = text::comparingStage(),
                  .total = total});
    gateway_->hash(*entry, [this, token = aliveToken(), run, entry, i, total](Result<std::string> reply) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        if (reply) {
            if (isDigest(reply.value())) {
                const std::string key = std::to_string(entry->bytes) + ":" + reply.value();
                auto [at, added] = run->groups.try_emplace(key);
                if (added)
                    run->keys.push_back(key);
                at->second.push_back(entry->path);
            } else {
                ++run->failed;
            }
        } else if (cancelRequested_) {
            return endComparison(run, text::comparisonStopped());
        } else if (reply.error().kind == ErrorKind::Host
                   && (reply.error().code == QLatin1String(protocol::error_code::busy)
                       || reply.error().code == QLatin1String(protocol::error_code::cancelled))) {
            // Not a file that failed: the host refused or stopped the work, so
            // the comparison is incomplete and must not be published.
            return endComparison(run, text::comparisonFailed());
        } else {
            ++run->failed;
        }
        run->next = i + 1;
        publishState(
            {.busy = true, .processed = static_cast<qint64>(i + 1), .stage = text::comparingStage(), .total = total});
        compareNext(run);
    });
}

void DesktopLibraryController::finishComparison(const std::shared_ptr<Comparison>& run)
{
    std::vector<DuplicateGroup> groups;
    for (const std::string& key : run->keys)
        if (run->groups[key].size() >= 2)
            groups.push_back(std::move(run->groups[key]));
    auto compared = std::make_shared<const DesktopLibraryScan>(run->scan->copy(
        {.groups = std::move(groups), .duplicatesChecked = true, .skipped = run->scan->skipped() + run->failed}));
    const auto total = static_cast<qint64>(run->candidates.size());
    publishState({.busy = true, .processed = total, .stage = text::savingComparisonStage(), .total = total});
    save(compared).then([this, token = aliveToken(), run, compared](const Result<bool>& saved) {
        if (!token.alive())
            return void(run->done.complete(ok()));
        QString message;
        if (!saved.value())
            message = text::savingFailed();
        else if (run->failed > 0)
            message = text::compareFailures(run->failed);
        publishState({.message = message, .scan = compared});
        endComparison(run, QString());
    });
}

void DesktopLibraryController::endComparison(const std::shared_ptr<Comparison>& run, const QString& message)
{
    end();
    // A stopped or failed run keeps the scan it started from.
    if (state()->busy)
        publishState({.message = message, .scan = run->scan});
    run->done.complete(ok());
}

}  // namespace bn
