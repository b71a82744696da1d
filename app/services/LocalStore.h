#pragma once
// LocalStore: where the LocalData record is kept between runs. Both calls
// complete later (or at once) with a Result; they never throw.
//
//   store->read().then([](const Result<LocalData>& data) { ... });
//   store->write(data).then([](const Result<void>& written) { ... });
#include <functional>

#include "app/core/state/Future.h"
#include "app/services/LocalData.h"

namespace bn {

class LocalStore {
public:
    virtual ~LocalStore() = default;
    // The stored record (loaded true, no error), or why it could not be read.
    virtual Future<LocalData> read() = 0;
    // Stores the whole record (loaded and error are not stored).
    virtual Future<void> write(const LocalData& data) = 0;

    // One change, applied to the stored record and stored: the record it
    // stored, or why not. A store shared by two running copies applies it to
    // what is stored now, under a lock, so neither copy loses the other's
    // changes; this default applies it to `current` (the caller's record) and
    // writes that. A store may run the change on another thread.
    using Change = std::function<Result<LocalData>(const LocalData& stored)>;
    virtual Future<LocalData> update(const LocalData& current, const Change& change)
    {
        Result<LocalData> next = change(current);
        if (!next)
            return Future<LocalData>::ready(next.error());
        Promise<LocalData> promise;
        write(next.value()).then([promise, data = next.value()](const Result<void>& written) {
            promise.complete(written ? Result<LocalData>(data) : Result<LocalData>(written.error()));
        });
        return promise.future();
    }
};

}  // namespace bn
