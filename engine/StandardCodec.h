#pragma once
// The binary message codec. encode/decode round-trip every Value exactly
// (types, map order). decode never crashes or loops on malformed input.
#include <string>
#include <variant>
#include <vector>

#include "engine/Value.h"

namespace engine {

struct DecodeError {
    std::string message;
};

Bytes encode(const Value& value);
// Decodes exactly one value filling the whole buffer. Values nested deeper
// than 512 levels are refused.
std::variant<Value, DecodeError> decode(const Bytes& bytes);

// Building blocks for formats made of several values (method calls, envelopes):
// append one encoded value; decode exactly `count` values that fill the buffer
// from `offset` on.
void encodeTo(Bytes& out, const Value& value);
std::variant<std::vector<Value>, DecodeError> decodeValues(const Bytes& bytes, std::size_t offset, std::size_t count);

}  // namespace engine
