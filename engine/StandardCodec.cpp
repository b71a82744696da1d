// Wire format: one type byte, then the payload, little-endian, no padding.
//   0 null, 1 true, 2 false, 3 int32 (4 bytes), 4 int64 (8 bytes),
//   6 double (8 bytes, IEEE bits), 7 UTF-8 text (size, bytes), 8 byte array
//   (size, bytes), 12 list (size, values), 13 map (size, key/value pairs).
// Sizes: below 254 one byte; 254 then a 16-bit size; 255 then a 32-bit size.
#include "engine/StandardCodec.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace engine {

namespace {

// These values are the wire bytes themselves, so changing one makes data already encoded
// unreadable. A bool has no payload: its tag carries the value.
enum Tag : std::uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kDouble = 6,
    kString = 7,
    kBytes = 8,
    kList = 12,
    kMap = 13,
};

// Deeper values are refused on decode so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 512;

// Shifts an unsigned copy so that the low byte goes out first whatever the machine's byte order;
// the int32 -2 becomes FE FF FF FF.
template <typename T>
void putLittleEndian(Bytes& out, T value)
{
    using U = std::make_unsigned_t<T>;
    U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Picks the shortest of the three forms. 253 takes one byte; 254 is written as 254, 254, 0,
// because a first byte of 254 or 255 is a marker; 70000 is written as 255, then 112, 17, 1, 0.
void putSize(Bytes& out, std::size_t size)
{
    if (size < 254) {
        out.push_back(static_cast<std::uint8_t>(size));
    } else if (size <= std::numeric_limits<std::uint16_t>::max()) {
        out.push_back(254);
        putLittleEndian(out, static_cast<std::uint16_t>(size));
    } else {
        // Messages are far below 4 GiB; larger payloads cannot be described.
        out.push_back(255);
        putLittleEndian(out, static_cast<std::uint32_t>(size));
    }
}

void putRaw(Bytes& out, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Recurses for the items of lists and maps. The accessors are dereferenced unchecked because each
// case asks only for the type the switch has just matched.
void write(Bytes& out, const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null:
        out.push_back(kNull);
        break;
    case Value::Type::Bool:
        encodeBool(out, *v.asBool());
        break;
    case Value::Type::Int32:
        out.push_back(kInt32);
        putLittleEndian(out, static_cast<std::int32_t>(*v.asInt()));
        break;
    case Value::Type::Int64:
        out.push_back(kInt64);
        putLittleEndian(out, *v.asInt());
        break;
    case Value::Type::Double:
        out.push_back(kDouble);
        // Sends the bit pattern, not a converted number, so negative zero and NaN come back as
        // they were.
        putLittleEndian(out, std::bit_cast<std::uint64_t>(*v.asDouble()));
        break;
    case Value::Type::String:
        encodeText(out, *v.asString());
        break;
    case Value::Type::Bytes: {
        const Bytes& b = *v.asBytes();
        out.push_back(kBytes);
        putSize(out, b.size());
        putRaw(out, b.data(), b.size());
        break;
    }
    case Value::Type::List: {
        const List& list = *v.asList();
        encodeListHeader(out, list.size());
        for (const Value& item : list)
            write(out, item);
        break;
    }
    case Value::Type::Map: {
        const Map& map = *v.asMap();
        encodeMapHeader(out, map.size());
        // Pairs go out in stored order, with no sorting and no merging of equal keys.
        for (const auto& [key, value] : map) {
            write(out, key);
            write(out, value);
        }
        break;
    }
    }
}

}  // namespace

// Keeps a pointer into the buffer, not a copy. An offset past the end is clamped so that
// remaining() cannot wrap below zero, and the error set here makes the public reads fail from the
// start.
Decoder::Decoder(const Bytes& bytes, std::size_t offset)
    : data_(bytes.data()),
      size_(bytes.size()),
      pos_(std::min(offset, bytes.size()))
{
    if (offset > bytes.size())
        error_ = "offset past the end of the data";
}

// Every read checks what is left, so a declared size can never make it read
// past the end or allocate more than the input holds.
bool Decoder::fail(std::string message)
{
    // The first error is kept, so the cause is not hidden by what follows from it. The offset is
    // where reading stopped: for the bytes 3, 1, 0 the tag is consumed, the int32 is cut short,
    // and the message ends with "at offset 1".
    if (error_.empty())
        error_ = std::move(message) + " at offset " + std::to_string(pos_);
    return false;
}

bool Decoder::byte(std::uint8_t& out)
{
    if (remaining() < 1)
        return fail("unexpected end of data");
    out = data_[pos_++];
    return true;
}

template <typename T>
bool Decoder::littleEndian(T& out)
{
    // Checks the full width first, so a number cut short leaves both pos_ and out untouched.
    if (remaining() < sizeof(T))
        return fail("unexpected end of data");
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    // The inner cast widens the byte before the shift; left as an int, it could not be shifted by
    // the 56 bits an eight-byte number needs.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<U>(static_cast<U>(data_[pos_ + i]) << (8 * i));
    pos_ += sizeof(T);
    out = static_cast<T>(bits);
    return true;
}

// Accepts a longer form than putSize would choose: 254, 5, 0 gives 5, just as the single byte 5
// does.
bool Decoder::size(std::size_t& out)
{
    std::uint8_t first = 0;
    if (!byte(first))
        return false;
    if (first < 254) {
        out = first;
    } else if (first == 254) {
        std::uint16_t s = 0;
        if (!littleEndian(s))
            return false;
        out = s;
    } else {
        std::uint32_t s = 0;
        if (!littleEndian(s))
            return false;
        out = s;
    }
    return true;
}

// A size followed by that many raw bytes.
bool Decoder::blob(const std::uint8_t*& begin, std::size_t& length)
{
    if (!size(length))
        return false;
    // Compares with the bytes left instead of adding length to pos_, so there is no sum that could
    // overflow.
    if (length > remaining())
        return fail("declared size " + std::to_string(length) + " exceeds the data");
    // The result points into the buffer and owns nothing; text and read copy from it.
    begin = data_ + pos_;
    pos_ += length;
    return true;
}

// The size of a list or map whose tag was read; each item takes at least
// one byte (a map's two).
bool Decoder::header(std::uint8_t tag, std::size_t& count)
{
    if (!size(count))
        return false;
    if (tag == kList && count > remaining())
        return fail("declared list size " + std::to_string(count) + " exceeds the data");
    // Halving what is left avoids overflow in count * 2. With 5 bytes left a map of 2 pairs
    // passes, and one of 3 is refused because it needs at least 6. This check also bounds the
    // reserve calls in readList and readMap.
    if (tag == kMap && count > remaining() / 2)
        return fail("declared map size " + std::to_string(count) + " exceeds the data");
    return true;
}

// Peeks at the tag without moving pos_. An unrecognised tag sets no error here, so unknown can
// mean the end, an earlier failure or a bad tag; atEnd() and failed() tell these apart.
Decoder::Kind Decoder::next() const
{
    if (failed() || atEnd())
        return Kind::unknown;
    switch (data_[pos_]) {
    case kNull:
        return Kind::null;
    case kTrue:
    case kFalse:
        return Kind::boolean;
    case kInt32:
    case kInt64:
        return Kind::integer;
    case kDouble:
        return Kind::real;
    case kString:
        return Kind::text;
    case kBytes:
        return Kind::bytes;
    case kList:
        return Kind::list;
    case kMap:
        return Kind::map;
    default:
        return Kind::unknown;
    }
}

// Consumes only the tag and the count, so the caller must read or skip exactly that many items
// before anything that follows the list. A wrong tag is a lasting failure, so call next() first
// where the kind may vary.
bool Decoder::listHeader(std::size_t& count)
{
    std::uint8_t tag = 0;
    if (failed() || !byte(tag))
        return false;
    if (tag != kList)
        return fail("expected a list");
    return header(tag, count);
}

// Counts pairs, not values: a count of 3 means six values follow, key and value in turn.
bool Decoder::mapHeader(std::size_t& count)
{
    std::uint8_t tag = 0;
    if (failed() || !byte(tag))
        return false;
    if (tag != kMap)
        return fail("expected a map");
    return header(tag, count);
}

bool Decoder::text(std::string& out)
{
    std::uint8_t tag = 0;
    if (failed() || !byte(tag))
        return false;
    if (tag != kString)
        return fail("expected a text");
    const std::uint8_t* begin = nullptr;
    std::size_t length = 0;
    if (!blob(begin, length))
        return false;
    // Copies the bytes as they stand, without checking that they are UTF-8.
    out.assign(reinterpret_cast<const char*>(begin), length);
    return true;
}

// An earlier failure is checked here because read does not look at error_ itself. On failure out
// keeps its old value, since read assigns it only after the whole payload has been read.
bool Decoder::value(Value& out) { return !failed() && read(&out, 0); }

// Takes the same path as value, so both accept the same input and fail with the same message.
bool Decoder::skip() { return !failed() && read(nullptr, 0); }

// One value into `out`, or past it when `out` is null.
bool Decoder::read(Value* out, int depth)
{
    // The outermost value is at depth 0, so a value inside 512 nested containers is still read and
    // one inside 513 is refused.
    if (depth > kMaxDepth)
        return fail("values nested too deeply");
    std::uint8_t tag = 0;
    if (!byte(tag))
        return false;
    switch (tag) {
    case kNull:
        if (out)
            *out = Value();
        return true;
    case kTrue:
    case kFalse:
        if (out)
            *out = Value(tag == kTrue);
        return true;
    case kInt32: {
        std::int32_t i = 0;
        if (!littleEndian(i))
            return false;
        if (out)
            *out = Value(i);
        return true;
    }
    case kInt64: {
        std::int64_t i = 0;
        if (!littleEndian(i))
            return false;
        // The width on the wire decides the type: a 5 sent as int64 stays Int64, which equality
        // needs to hold after a round trip.
        if (out)
            *out = Value(i);
        return true;
    }
    case kDouble: {
        std::uint64_t bits = 0;
        if (!littleEndian(bits))
            return false;
        if (out)
            *out = Value(std::bit_cast<double>(bits));
        return true;
    }
    // Text and byte arrays have the same layout; only the type built from the bytes differs.
    case kString:
    case kBytes: {
        const std::uint8_t* begin = nullptr;
        std::size_t length = 0;
        if (!blob(begin, length))
            return false;
        if (out && tag == kString)
            *out = Value(std::string(reinterpret_cast<const char*>(begin), length));
        else if (out)
            *out = Value(Bytes(begin, begin + length));
        return true;
    }
    case kList:
        return readList(out, depth);
    case kMap:
        return readMap(out, depth);
    default:
        return fail("unknown type byte " + std::to_string(tag));
    }
}

// Fills a local list and stores it only once every item has been read. Skipping still walks the
// items, because the header gives their number but not their length in bytes.
bool Decoder::readList(Value* out, int depth)
{
    std::size_t count = 0;
    if (!header(kList, count))
        return false;
    List list;
    if (out)
        list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Value item;
        if (!read(out ? &item : nullptr, depth + 1))
            return false;
        if (out)
            list.push_back(std::move(item));
    }
    if (out)
        *out = Value(std::move(list));
    return true;
}

bool Decoder::readMap(Value* out, int depth)
{
    std::size_t count = 0;
    if (!header(kMap, count))
        return false;
    Map map;
    if (out)
        map.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Value key;
        Value item;
        // The key comes first on the wire, and || both fixes that order and stops at the first
        // failure.
        if (!read(out ? &key : nullptr, depth + 1) || !read(out ? &item : nullptr, depth + 1))
            return false;
        // Equal keys are all kept, in order; Value::find then returns the first.
        if (out)
            map.emplace_back(std::move(key), std::move(item));
    }
    if (out)
        *out = Value(std::move(map));
    return true;
}

void encodeListHeader(Bytes& out, std::size_t size)
{
    out.push_back(kList);
    putSize(out, size);
}

void encodeMapHeader(Bytes& out, std::size_t size)
{
    out.push_back(kMap);
    putSize(out, size);
}

void encodeText(Bytes& out, std::string_view text)
{
    out.push_back(kString);
    putSize(out, text.size());
    putRaw(out, text.data(), text.size());
}

// Value::integer picks the width: 5 becomes 3, 5, 0, 0, 0, while 2147483648 takes tag 4 and eight
// bytes.
void encodeInteger(Bytes& out, std::int64_t value) { write(out, Value::integer(value)); }

void encodeBool(Bytes& out, bool value) { out.push_back(value ? kTrue : kFalse); }

void encodeTo(Bytes& out, const Value& value) { write(out, value); }

Bytes encode(const Value& value)
{
    Bytes out;
    write(out, value);
    return out;
}

namespace {

// Does the work of decodeValues and decodeLeadingValues, which differ only in whether leftover
// bytes are an error. Values already read are dropped when a later one fails.
std::variant<std::vector<Value>, DecodeError> readValues(const Bytes& bytes, std::size_t offset, std::size_t count,
                                                         bool toTheEnd)
{
    Decoder decoder(bytes, offset);
    std::vector<Value> values;
    for (std::size_t i = 0; i < count; ++i) {
        Value v;
        if (!decoder.value(v))
            return DecodeError{decoder.error()};
        values.push_back(std::move(v));
    }
    if (toTheEnd && !decoder.atEnd())
        return DecodeError{std::to_string(decoder.remaining()) + " trailing bytes after the data"};
    return values;
}

}  // namespace

std::variant<std::vector<Value>, DecodeError> decodeValues(const Bytes& bytes, std::size_t offset, std::size_t count)
{
    return readValues(bytes, offset, count, true);
}

std::variant<std::vector<Value>, DecodeError> decodeLeadingValues(const Bytes& bytes, std::size_t offset,
                                                                  std::size_t count)
{
    return readValues(bytes, offset, count, false);
}

// Makes the same checks in the same order as readValues, with skip in place of value. Keep the two
// in step, or their errors will differ.
std::optional<DecodeError> checkValues(const Bytes& bytes, std::size_t offset, std::size_t count)
{
    Decoder decoder(bytes, offset);
    for (std::size_t i = 0; i < count; ++i)
        if (!decoder.skip())
            return DecodeError{decoder.error()};
    if (!decoder.atEnd())
        return DecodeError{std::to_string(decoder.remaining()) + " trailing bytes after the data"};
    return std::nullopt;
}

std::variant<Value, DecodeError> decode(const Bytes& bytes)
{
    auto result = decodeValues(bytes, 0, 1);
    if (auto* error = std::get_if<DecodeError>(&result))
        return std::move(*error);
    // front() is valid because success with a count of 1 means exactly one value was read.
    return std::move(std::get<std::vector<Value>>(result).front());
}

}  // namespace engine
