#pragma once
// The binary message codec. encode/decode round-trip every Value exactly
// (types, map order). decode never crashes or loops on malformed input.
#include <string>
#include <string_view>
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

// Writing a large value piece by piece without holding it as a Value: a list
// or map header is followed by its `size` items (a map's as key, value,
// key, value). The bytes are those encode() gives for the same value; an
// integer is written as Value::integer would hold it.
void encodeListHeader(Bytes& out, std::size_t size);
void encodeMapHeader(Bytes& out, std::size_t size);
void encodeText(Bytes& out, std::string_view text);
void encodeInteger(Bytes& out, std::int64_t value);
void encodeBool(Bytes& out, bool value);
std::variant<std::vector<Value>, DecodeError> decodeValues(const Bytes& bytes, std::size_t offset, std::size_t count);
// The first `count` values from `offset`, whatever follows them.
std::variant<std::vector<Value>, DecodeError> decodeLeadingValues(const Bytes& bytes, std::size_t offset,
                                                                  std::size_t count);

}  // namespace engine
