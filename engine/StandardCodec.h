#pragma once
// The binary message codec. encode/decode round-trip every Value exactly
// (types, map order). decode never crashes or loops on malformed input.
#include <string>
#include <variant>

#include "engine/Value.h"

namespace engine {

struct DecodeError {
    std::string message;
};

Bytes encode(const Value& value);
// Decodes exactly one value filling the whole buffer.
std::variant<Value, DecodeError> decode(const Bytes& bytes);

}  // namespace engine
