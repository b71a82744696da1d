#pragma once
// A LocalStore that keeps the record in memory for the run (phones, tests).
#include "app/services/LocalStore.h"

namespace bn {

class MemoryLocalStore : public LocalStore {
public:
    explicit MemoryLocalStore(LocalData seed = LocalData::defaults()) : data_(std::move(seed)) {}

    Future<LocalData> read() override { return Future<LocalData>::ready(data_); }
    Future<void> write(const LocalData& data) override
    {
        data_ = data;
        return Future<void>::ready(ok());
    }

private:
    LocalData data_;
};

}  // namespace bn
