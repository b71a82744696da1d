#pragma once
// Method channel envelopes: a call, and its reply (success, error or not implemented).
#include <optional>
#include <string>
#include <variant>

#include "engine/StandardCodec.h"
#include "engine/Value.h"

namespace engine {

struct MethodCall {
    std::string method;
    Value arguments;
};

struct MethodError {
    std::string code;
    std::string message;
    Value details;
};

struct NotImplemented {};

// The result of an invokeMethod as the caller sees it.
class MethodResult {
public:
    static MethodResult success(Value v) { return MethodResult(std::move(v)); }
    static MethodResult error(std::string code, std::string message, Value details = {})
    {
        return MethodResult(MethodError{std::move(code), std::move(message), std::move(details)});
    }
    static MethodResult notImplemented() { return MethodResult(NotImplemented{}); }

    bool isSuccess() const { return std::holds_alternative<Value>(data_); }
    bool isError() const { return std::holds_alternative<MethodError>(data_); }
    bool isNotImplemented() const { return std::holds_alternative<NotImplemented>(data_); }
    const Value& value() const { return std::get<Value>(data_); }
    const MethodError& error() const { return std::get<MethodError>(data_); }

private:
    explicit MethodResult(std::variant<Value, MethodError, NotImplemented> d) : data_(std::move(d)) {}
    std::variant<Value, MethodError, NotImplemented> data_;
};

// Wire format of calls and envelopes. An empty reply means not implemented.
Bytes encodeMethodCall(const MethodCall& call);
std::variant<MethodCall, DecodeError> decodeMethodCall(const Bytes& bytes);
// The method's name alone, without decoding the arguments; nullopt when the
// call does not start with a name.
std::optional<std::string> methodNameOf(const Bytes& bytes);
Bytes encodeSuccessEnvelope(const Value& result);
// The same for a result already encoded (encode() of the value, or the
// piecewise writers); reuses its buffer.
Bytes encodedSuccessEnvelope(Bytes encodedResult);
Bytes encodeErrorEnvelope(const MethodError& error);
// Decodes a reply; a malformed one becomes an error result with code "decode".
MethodResult decodeEnvelope(const Bytes& bytes);
// For a reader that takes a success value piece by piece (Decoder, from
// offset 1): nullopt when the reply is a well-formed success, checked
// without building its value; otherwise what decodeEnvelope gives.
std::optional<MethodResult> failedEnvelope(const Bytes& bytes);

}  // namespace engine
