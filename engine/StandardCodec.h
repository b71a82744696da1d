#pragma once
// The binary message codec. encode/decode round-trip every Value exactly
// (types, map order). decode never crashes or loops on malformed input.
#include <cstdint>
#include <optional>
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

// Whether exactly `count` values fill the buffer from `offset` on, checked
// without building them: nullopt when they do, else the error decodeValues
// would give.
std::optional<DecodeError> checkValues(const Bytes& bytes, std::size_t offset, std::size_t count);

// Reading a large value piece by piece without holding it as a Value (the
// counterpart of the piecewise writers): the reader of a reply takes the
// headers, texts and small values it needs straight into its own records.
// Every read checks what is left; after a failed read error() says why and
// every later read fails too. The buffer must outlive the decoder.
class Decoder {
public:
    enum class Kind { null, boolean, integer, real, text, bytes, list, map, unknown };

    Decoder(const Bytes& bytes, std::size_t offset);
    Decoder(Bytes&& bytes, std::size_t offset) = delete;  // it would read freed bytes

    // The kind of the next value, without reading it (unknown at the end).
    Kind next() const;
    // A list or map header: the number of items (a map's key and value pairs).
    bool listHeader(std::size_t& size);
    bool mapHeader(std::size_t& size);
    bool text(std::string& out);
    // One whole value, whatever its kind (nested at most 512 levels).
    bool value(Value& out);
    // One whole value, not built.
    bool skip();

    bool atEnd() const { return pos_ == size_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    bool fail(std::string message);
    bool byte(std::uint8_t& out);
    template <typename T>
    bool littleEndian(T& out);
    bool size(std::size_t& out);
    bool blob(const std::uint8_t*& begin, std::size_t& length);
    bool header(std::uint8_t tag, std::size_t& size);
    bool read(Value* out, int depth);
    // The items of a list or map after its tag (`out` null: skipped).
    bool readList(Value* out, int depth);
    bool readMap(Value* out, int depth);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
    std::string error_;
};

}  // namespace engine
