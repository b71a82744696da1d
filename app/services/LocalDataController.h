#pragma once
// LocalDataController: the current LocalData record for the whole run and the
// only way to change it. Every change publishes the new record at once and
// then writes it through a chain of saves: writes run one at a time in the
// order of the changes, and only the newest save sets or clears `error`.
//
//   auto local = container.notifier(localDataProvider);
//   local->protect({uri});                                   // Future<void>
//   local->recordCleanup(bytes, items, /*toTrash=*/true).then([](const Result<void>& r) {
//       if (!r) qWarning() << r.error().message;              // amounts rejected; nothing changed
//   });
//   container.watch(localDataProvider, this, [this](const auto& data) { showError(data->error); });
//
// Each change is also kept as the one change it is and applied by the store
// to the record stored now (LocalStore::update): two running copies add their
// cleanup totals to what is on disk, not to what each remembers. After a save
// the stored record is published (when it is the newest save). A change whose
// save failed stays in memory for the run and is applied again, before its own
// change, by every later save until one stores it; until then the record keeps
// showing the save error (when that save was the newest).
//
// While the record is not `loaded` (start-up fallback) every change is refused:
// nothing changes, nothing is written, and the future completes at once
// without an error. Each operation's future completes when its own save has
// finished; saves never fail the future (a failed write shows as `error`).
// recordCleanup and undoCleanup complete at once with the argument error when
// the totals reject the amounts; then nothing is published or written.
#include <QStringList>

#include "app/core/state/Future.h"
#include "app/core/state/Notifier.h"
#include "app/core/state/ProviderContainer.h"
#include "app/services/LocalData.h"
#include "app/services/LocalStore.h"

namespace bn {

class LocalDataController : public Notifier<LocalData> {
public:
    // Starts from initialLocalDataProvider; writes to the store that
    // localStoreProvider holds at the time of each save.
    explicit LocalDataController(Ref ref);

    // Adds (value true) or removes (value false) identifiers; empty ones are skipped.
    Future<void> protect(const QStringList& uris, bool value = true);
    // Puts a completed scan first in the history (at most kMaxHistory kept).
    Future<void> record(const ScanSummary& summary);
    Future<void> clearHistory();
    // Refused (no error) when items is 0.
    Future<void> recordCleanup(qint64 bytes, qint64 items, bool toTrash = false, qint64 unknownSizeItems = 0);
    // Refused (no error) when items is 0.
    Future<void> undoCleanup(qint64 bytes, qint64 items);
    // Not loaded: reads the store again and, on success, publishes the record
    // read. Loaded: saves the current record again.
    Future<void> retry();

private:
    bool refused() const;  // disposed, or not loaded
    // Publishes `change` applied to the current record, then saves it.
    Future<void> change(const LocalStore::Change& change);
    // Saves `change`; a store without a shared file applies it to `before`,
    // the record the change was made to.
    Future<void> save(LocalStore::Change change, std::shared_ptr<const LocalData> before);

    Ref ref_;
    Future<void> saveChain_;
    quint64 saveCount_ = 0;
    // The changes whose saves failed, oldest first, and the record the first
    // of them was made to (for a store that applies changes to the caller's
    // record). Touched only by the save steps, which run one at a time.
    std::vector<LocalStore::Change> unsaved_;
    std::shared_ptr<const LocalData> unsavedBefore_;
};

}  // namespace bn
