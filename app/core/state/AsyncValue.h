#pragma once
// AsyncValue<T>: the state of an asynchronously produced value: loading, data
// or error(text). A reload keeps the previous data, so screens can go on
// showing it while the new value is on its way (or after the reload failed).
//
//   AsyncValue<StorageSnapshot> v = container.read(storageSnapshotProvider);
//   if (v.hasError())       showError(v.errorText());
//   else if (v.isLoading()) showSpinner(v.value());   // value() may hold the previous data
//   else                    show(*v.value());
#include <QString>
#include <optional>
#include <utility>

namespace bn {

template <class T>
class AsyncValue {
public:
    enum class Status { Loading, Data, Error };

    static AsyncValue loading() { return AsyncValue(Status::Loading, std::nullopt, {}); }
    static AsyncValue data(T value) { return AsyncValue(Status::Data, std::move(value), {}); }
    static AsyncValue error(QString text) { return AsyncValue(Status::Error, std::nullopt, std::move(text)); }

    // Loading again, keeping the current (or previous) data.
    AsyncValue asLoading() const { return AsyncValue(Status::Loading, value_, {}); }
    // Failed, keeping the current (or previous) data.
    AsyncValue asError(QString text) const { return AsyncValue(Status::Error, value_, std::move(text)); }

    Status status() const { return status_; }
    bool isLoading() const { return status_ == Status::Loading; }
    bool hasData() const { return status_ == Status::Data; }
    bool hasError() const { return status_ == Status::Error; }
    // Loading while previous data is kept.
    bool isRefreshing() const { return isLoading() && value_.has_value(); }

    // The data, or while loading / after an error the previous data; nullptr when none.
    bool hasValue() const { return value_.has_value(); }
    const T* value() const { return value_ ? &*value_ : nullptr; }
    // Empty unless hasError().
    const QString& errorText() const { return error_; }

private:
    AsyncValue(Status status, std::optional<T> value, QString error)
        : status_(status),
          value_(std::move(value)),
          error_(std::move(error))
    {}
    Status status_;
    std::optional<T> value_;
    QString error_;
};

}  // namespace bn
