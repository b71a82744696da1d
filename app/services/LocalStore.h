#pragma once
// LocalStore: where the LocalData record is kept between runs. Both calls
// complete later (or at once) with a Result; they never throw.
//
//   store->read().then([](const Result<LocalData>& data) { ... });
//   store->write(data).then([](const Result<void>& written) { ... });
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
};

}  // namespace bn
