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
{}

Future<void> LocalDataController::change(const LocalStore::Change& change)
{
    const auto before = state();
    Result<LocalData> next = change(*before);
    if (!next)
        return Future<void>::ready(next.error());
    setState(std::move(next.value()));
    return save(change, before);
}

Future<void> LocalDataController::protect(const QStringList& uris, bool value)
{
    if (refused())
        return done();
    return change([uris, value](const LocalData& data) -> Result<LocalData> {
        const IdSet& ids = data.protectedIds;
        return data.copy({.protectedIds = value ? ids.with(uris) : ids.without(uris)});
    });
}

Future<void> LocalDataController::record(const ScanSummary& summary)
{
    if (refused())
        return done();
    return change([summary](const LocalData& data) -> Result<LocalData> {
        std::vector<ScanSummary> history{summary};
        for (const ScanSummary& scan : data.history) {
            if (history.size() >= static_cast<std::size_t>(kMaxHistory))
                break;
            history.push_back(scan);
        }
        return data.copy({.history = std::move(history)});
    });
}

Future<void> LocalDataController::clearHistory()
{
    if (refused())
        return done();
    return change(
        [](const LocalData& data) -> Result<LocalData> { return data.copy({.history = std::vector<ScanSummary>{}}); });
}

Future<void> LocalDataController::recordCleanup(qint64 bytes, qint64 items, bool toTrash, qint64 unknownSizeItems)
{
    if (refused() || items == 0)
        return done();
    return change([=](const LocalData& data) -> Result<LocalData> {
        auto totals = data.cleanup.add(bytes, items, toTrash, unknownSizeItems);
        if (!totals)
            return totals.error();
        return data.copy({.cleanup = totals.value()});
    });
}

Future<void> LocalDataController::undoCleanup(qint64 bytes, qint64 items)
{
    if (refused() || items == 0)
        return done();
    return change([=](const LocalData& data) -> Result<LocalData> {
        auto totals = data.cleanup.undoTrash(bytes, items);
        if (!totals)
            return totals.error();
        return data.copy({.cleanup = totals.value()});
    });
}

bool LocalDataController::refused() const { return !isAlive() || !state()->loaded; }

Future<void> LocalDataController::retry()
{
    if (!isAlive())
        return done();
    if (state()->loaded) {
        // The whole current record, as it is.
        return save([record = state()](const LocalData&) -> Result<LocalData> { return *record; }, state());
    }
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

Future<void> LocalDataController::save(LocalStore::Change change, std::shared_ptr<const LocalData> record)
{
    const quint64 number = ++saveCount_;
    const auto store = ref_.read(localStoreProvider);
    Promise<void> step;
    const Future<void> previous = saveChain_;
    saveChain_ = step.future();  // before running: the step may finish at once and start a newer save
    // Runs after every earlier step, whatever its outcome; absorbs the write's
    // failure so the chain never carries an error.
    previous.then(
        [this, token = aliveToken(), number, record, store, step, change = std::move(change)](const Result<void>&) {
            store->update(*record, change).then([this, token, number, step](const Result<LocalData>& stored) {
                if (token.alive() && saveCount_ == number) {
                    if (stored) {
                        LocalData next = stored.value();
                        next.loaded = true;
                        next.error.reset();
                        setState(std::move(next));
                    } else {
                        setState(state()->copy({.error = localDataSaveFailedText()}));
                    }
                }
                step.complete(ok());
            });
        });
    return step.future();
}

}  // namespace bn
