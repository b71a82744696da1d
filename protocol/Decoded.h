#pragma once
// The result of reading a record off a channel: the record, or a sentence
// saying which key had the wrong shape.
#include <optional>
#include <string>
#include <utility>

namespace protocol {

struct ShapeError {
    std::string message;  // e.g. "Location \"id\" must be text"
};

template <class T>
class Decoded {
public:
    Decoded(T value) : value_(std::move(value)) {}
    Decoded(ShapeError error) : error_(std::move(error)) {}

    explicit operator bool() const { return value_.has_value(); }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    // Only when reading failed.
    const ShapeError& error() const { return error_; }

private:
    std::optional<T> value_;
    ShapeError error_;
};

}  // namespace protocol
