/*
 * Applies each change to the published record at once and stores it afterwards. A public operation
 * hands change() a function from the old record to the new one. change() publishes its result and
 * passes the same function to save(), which queues a step on saveChain_. The step applies the
 * functions again, those of failed saves first, to the record the store supplies, so they must
 * work on any record and own what they capture. unsaved_ and unsavedBefore_ carry failed changes
 * from one step to the next.
 */
#include "app/services/LocalDataController.h"

#include "app/services/LocalDataProviders.h"

namespace bn {
namespace {
Future<void> done() { return Future<void>::ready(ok()); }
}  // namespace

// The chain starts with a completed future, so the first save has nothing to wait for.
LocalDataController::LocalDataController(Ref ref)
    : Notifier(std::make_shared<const LocalData>(ref.read(initialLocalDataProvider))),
      ref_(ref),
      saveChain_(done())
{}

Future<void> LocalDataController::change(const LocalStore::Change& change)
{
    // Taken before publishing, because save() needs the record as it was without this change.
    const auto before = state();
    Result<LocalData> next = change(*before);
    // A rejected change returns here, before anything is published or queued.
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
        // The new scan goes first and the oldest fall off the end: with a limit of 3, recording D
        // over C, B, A keeps D, C, B.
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

// isAlive() is tested first, so the state of a disposed controller is not consulted.
bool LocalDataController::refused() const { return !isAlive() || !state()->loaded; }

Future<void> LocalDataController::retry()
{
    if (!isAlive())
        return done();
    if (state()->loaded) {
        // The whole current record, as it is.
        return save([record = state()](const LocalData&) -> Result<LocalData> { return *record; }, state());
    }
    // Shared by copy with the callback; it also completes with ok if the controller goes before
    // the read answers.
    PromiseGuard<void> finished(ok());
    ref_.read(localStoreProvider)->read().then(aliveToken(), [this, finished](const Result<LocalData>& data) {
        // A failed read changes nothing and reports nothing.
        if (data) {
            LocalData next = data.value();
            // Setting this is what makes refused() let later changes through.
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
    // Compared with saveCount_ when the write ends, to tell whether a newer save has been queued
    // meanwhile.
    const quint64 number = ++saveCount_;
    const auto store = ref_.read(localStoreProvider);
    // Completes with ok also when the controller goes before the step ends.
    PromiseGuard<void> step(ok());
    const Future<void> previous = saveChain_;
    saveChain_ = step.future();  // before running: the step may finish at once and start a newer save
    // Runs after every earlier step, whatever its outcome; absorbs the write's
    // failure so the chain never carries an error.
    previous.then(aliveToken(), [this, number, record, store, step, change = std::move(change)](const Result<void>&) {
        // The changes whose saves failed go first, as they were made.
        std::vector<LocalStore::Change> pending = unsaved_;
        pending.push_back(change);
        // The replay must start from a record without the failed changes. Say a cleanup of 100
        // bytes failed on a total of 0 and one of 50 follows: from 0 the replay gives 150, but
        // from `record`, which already shows the 100, it would give 250.
        const auto base = unsaved_.empty() ? record : unsavedBefore_;
        const LocalStore::Change all = [pending](const LocalData& stored) -> Result<LocalData> {
            LocalData data = stored;
            // Stops before the last entry, which is this step's own change; its error is returned
            // below instead of being skipped.
            for (std::size_t i = 0; i + 1 < pending.size(); ++i) {
                // An earlier change the stored record no longer takes (totals
                // another copy lowered) is left out rather than block every save.
                if (Result<LocalData> next = pending[i](data))
                    data = std::move(next.value());
            }
            return pending.back()(data);
        };
        store->update(*base, all)
            .then(aliveToken(), [this, number, step, record, change](const Result<LocalData>& stored) {
                if (stored) {
                    // The stored record now includes the earlier changes as well, so none may be
                    // replayed again.
                    unsaved_.clear();
                    unsavedBefore_.reset();
                } else {
                    // Only the first failure sets the base; later ones join the list and keep it.
                    if (unsaved_.empty())
                        unsavedBefore_ = record;
                    unsaved_.push_back(change);
                }
                // If save 1 ends while save 2 is queued, publishing its record would make change 2
                // vanish from the screen until save 2 ends.
                if (saveCount_ == number) {
                    if (stored) {
                        LocalData next = stored.value();
                        next.loaded = true;
                        next.error.reset();
                        setState(std::move(next));
                    } else {
                        setState(state()->copy({.error = localDataSaveFailedText()}));
                    }
                }
                // Last, because completing may start the next step at once, and that step reads
                // unsaved_.
                step.complete(ok());
            });
    });
    return step.future();
}

}  // namespace bn
