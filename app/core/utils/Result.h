#pragma once
// Result<T>: a value or an Error, for operations that can fail without
// throwing (nothing may throw into the UI event loop).
//
//   Result<int> parsePort(const QString& text);
//   auto r = parsePort(t);
//   if (!r) showError(r.error().message); else use(r.value());
//
//   Result<void> save();            // success carries no value
//   return Error::io("Disk full");  // an Error converts to any failed Result
//   return ok();                    // Result<void> success
#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace bn {

enum class ErrorKind {
    Argument,        // a caller passed a value outside the allowed range
    Format,          // a document or reply has the wrong content
    Type,            // a document or reply has the wrong shape (a value of another type)
    Io,              // a file or system call failed
    Host,            // the host answered a method with an error (see `code`)
    NotImplemented,  // the host does not implement the method
};

struct Error {
    ErrorKind kind = ErrorKind::Format;
    QString message;  // one English sentence or the fixed text of the failure
    QString name;     // argument errors: the argument's name ("bytes")
    QString code;     // host errors: the host's error code ("unavailable")
    QString file;     // errors about one file (a document that could not be read): its path

    static Error argument(QString message, QString name = {})
    {
        return {ErrorKind::Argument, std::move(message), std::move(name), {}};
    }
    static Error format(QString message) { return {ErrorKind::Format, std::move(message), {}, {}}; }
    static Error type(QString message) { return {ErrorKind::Type, std::move(message), {}, {}}; }
    static Error io(QString message) { return {ErrorKind::Io, std::move(message), {}, {}}; }
    static Error host(QString code, QString message)
    {
        return {ErrorKind::Host, std::move(message), {}, std::move(code)};
    }
    static Error notImplemented(QString message) { return {ErrorKind::NotImplemented, std::move(message), {}, {}}; }

    bool operator==(const Error&) const = default;
};

template <class T>
class Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    // Only when !ok().
    const Error& error() const { return std::get<1>(data_); }

private:
    std::variant<T, Error> data_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }  // only when !ok()

private:
    std::optional<Error> error_;
};

// The successful Result<void>.
inline Result<void> ok() { return {}; }

}  // namespace bn
