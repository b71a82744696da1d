#include "app/services/LocalDataController.h"

#include "app/services/LocalDataProviders.h"

namespace bn {
namespace {
Future<void> done() { return Future<void>::ready(ok()); }
}  // namespace

LocalDataController::LocalDataController(Ref ref)
    : Notifier(std::make_shared<const LocalData>(ref.read(initialLocalDataProvider))),
      ref_(ref),
      saveChain_(done())
{
}

Future<void> LocalDataController::change(LocalData next)
{
    setState(std::move(next));
    return save();
}

Future<void> LocalDataController::protect(const QStringList& uris, bool value)
{
    if (refused())
        return done();
    const IdSet& ids = state()->protectedIds;
    return change(state()->copy({.protectedIds = value ? ids.with(uris) : ids.without(uris)}));
}

Future<void> LocalDataController::record(const ScanSummary& summary)
{
    if (refused())
        return done();
    std::vector<ScanSummary> history{summary};
    for (const ScanSummary& scan : state()->history) {
        if (history.size() >= static_cast<std::size_t>(kMaxHistory))
            break;
        history.push_back(scan);
    }
    return change(state()->copy({.history = std::move(history)}));
}

Future<void> LocalDataController::clearHistory()
{
    if (refused())
        return done();
    return change(state()->copy({.history = std::vector<ScanSummary>{}}));
}

Future<void> LocalDataController::recordCleanup(qint64 bytes, qint64 items, bool toTrash, qint64 unknownSizeItems)
{
    if (refused() || items == 0)
        return done();
    auto totals = state()->cleanup.add(bytes, items, toTrash, unknownSizeItems);
    if (!totals)
        return Future<void>::ready(totals.error());
    return change(state()->copy({.cleanup = totals.value()}));
}

Future<void> LocalDataController::undoCleanup(qint64 bytes, qint64 items)
{
    if (refused() || items == 0)
        return done();
    auto totals = state()->cleanup.undoTrash(bytes, items);
    if (!totals)
        return Future<void>::ready(totals.error());
    return change(state()->copy({.cleanup = totals.value()}));
}

bool LocalDataController::refused() const { return !isAlive() || !state()->loaded; }

Future<void> LocalDataController::retry()
{
    if (!isAlive())
        return done();
    if (state()->loaded)
        return save();
    Promise<void> finished;
    ref_.read(localStoreProvider)->read().then([this, token = aliveToken(), finished](const Result<LocalData>& data) {
        // A failed read changes nothing and reports nothing.
        if (token.alive() && data) {
            LocalData next = data.value();
            next.loaded = true;
            next.error.reset();
            setState(std::move(next));
        }
        finished.complete(ok());
    });
    return finished.future();
}

Future<void> LocalDataController::save()
{
    const quint64 number = ++saveCount_;
    const auto record = state();
    const auto store = ref_.read(localStoreProvider);
    Promise<void> step;
    const Future<void> previous = saveChain_;
    saveChain_ = step.future();  // before running: the step may finish at once and start a newer save
    // Runs after every earlier step, whatever its outcome; absorbs the write's
    // failure so the chain never carries an error.
    previous.then([this, token = aliveToken(), number, record, store, step](const Result<void>&) {
        store->write(*record).then([this, token, number, step](const Result<void>& written) {
            if (token.alive() && saveCount_ == number) {
                setState(written ? state()->copy({.clearError = true})
                                 : state()->copy({.error = localDataSaveFailedText()}));
            }
            step.complete(ok());
        });
    });
    return step.future();
}

}  // namespace bn
