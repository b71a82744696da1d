// A call is its method name (text) followed by its arguments. A reply starts
// with 0 and the result, or 1 and the error's code (text), message (text) and
// details; an empty reply means not implemented.
#include "engine/MethodCall.h"

namespace engine {

namespace {
// These tags are the first byte of each non-empty reply; the encoders and decoders below must
// agree on them.
constexpr std::uint8_t kSuccessEnvelope = 0;
constexpr std::uint8_t kErrorEnvelope = 1;

MethodResult decodeFailure(const std::string& why) { return MethodResult::error("decode", "Malformed reply: " + why); }
}  // namespace

Bytes encodeMethodCall(const MethodCall& call)
{
    Bytes out;
    // The name is encoded as an ordinary value, so a call reads back as two consecutive values.
    encodeTo(out, Value(call.method));
    encodeTo(out, call.arguments);
    return out;
}

std::variant<MethodCall, DecodeError> decodeMethodCall(const Bytes& bytes)
{
    auto decoded = decodeValues(bytes, 0, 2);
    if (auto* error = std::get_if<DecodeError>(&decoded))
        return std::move(*error);
    auto& values = std::get<std::vector<Value>>(decoded);
    const std::string* method = values[0].asString();
    if (!method)
        return DecodeError{"method name is not text"};
    // The name is copied through a pointer into values[0], while the arguments are moved out to
    // avoid copying a large tree.
    return MethodCall{*method, std::move(values[1])};
}

std::optional<std::string> methodNameOf(const Bytes& bytes)
{
    auto decoded = decodeLeadingValues(bytes, 0, 1);
    const auto* values = std::get_if<std::vector<Value>>(&decoded);
    const std::string* name = values ? values->front().asString() : nullptr;
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

Bytes encodeSuccessEnvelope(const Value& result)
{
    Bytes out{kSuccessEnvelope};
    encodeTo(out, result);
    return out;
}

Bytes encodedSuccessEnvelope(Bytes encodedResult)
{
    // Shifts the encoded result up by one byte to make room for the tag: {5, 6} becomes {0, 5, 6}.
    // The input must therefore not carry a tag already.
    encodedResult.insert(encodedResult.begin(), kSuccessEnvelope);
    return encodedResult;
}

Bytes encodeErrorEnvelope(const MethodError& error)
{
    Bytes out{kErrorEnvelope};
    encodeTo(out, Value(error.code));
    encodeTo(out, Value(error.message));
    encodeTo(out, error.details);
    return out;
}

MethodResult decodeEnvelope(const Bytes& bytes)
{
    if (bytes.empty())
        return MethodResult::notImplemented();
    if (bytes[0] == kSuccessEnvelope) {
        // Decoding starts at offset 1 to skip the tag and expects one value.
        auto decoded = decodeValues(bytes, 1, 1);
        if (auto* error = std::get_if<DecodeError>(&decoded))
            return decodeFailure(error->message);
        return MethodResult::success(std::move(std::get<std::vector<Value>>(decoded)[0]));
    }
    if (bytes[0] == kErrorEnvelope) {
        auto decoded = decodeValues(bytes, 1, 3);
        if (auto* error = std::get_if<DecodeError>(&decoded))
            return decodeFailure(error->message);
        auto& values = std::get<std::vector<Value>>(decoded);
        const std::string* code = values[0].asString();
        const std::string* message = values[1].asString();
        // A null message is accepted and becomes empty text, but the code must be text. For
        // example, code "busy", a null message and details 7 give an error with "busy", "" and 7.
        if (!code || (!message && !values[1].isNull()))
            return decodeFailure("error code or message is not text");
        return MethodResult::error(*code, message ? *message : std::string(), std::move(values[2]));
    }
    // A first byte of 2, for instance, gives a "decode" error reading "Malformed reply: unknown
    // envelope 2".
    return decodeFailure("unknown envelope " + std::to_string(bytes[0]));
}

std::optional<MethodResult> failedEnvelope(const Bytes& bytes)
{
    // decodeEnvelope() yields a success only for a first byte of 0, so what is returned here is
    // always an error or not implemented.
    if (bytes.empty() || bytes[0] != kSuccessEnvelope)
        return decodeEnvelope(bytes);
    // Checks the same range that decodeEnvelope() would decode and words a failure the same way,
    // so callers see the same error from either path.
    if (const auto error = checkValues(bytes, 1, 1))
        return decodeFailure(error->message);
    return std::nullopt;
}

}  // namespace engine
