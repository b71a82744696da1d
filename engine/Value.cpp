/*
 * Inspects, compares and prints the values the codec carries. The variant's index is the type, so
 * the accessors test which alternative is held, while equality and printing switch on type()
 * before reading the contents. Lists and maps sit behind shared pointers to const, so copies of a
 * value share them. Printing runs from operator<< through debugString to append, which recurses
 * into lists and maps.
 */
#include "engine/Value.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "base/JsonText.h"

namespace engine {

// Both int32 limits count as fitting: 2147483647 gives Int32 and 2147483648 gives Int64.
Value Value::integer(std::int64_t v)
{
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return Value(static_cast<std::int32_t>(v));
    return Value(v);
}

std::optional<bool> Value::asBool() const
{
    if (const bool* b = std::get_if<bool>(&data_))
        return *b;
    return std::nullopt;
}

// Widens an int32, so callers need not care which width was sent. Doubles and bools are not
// converted and give nullopt.
std::optional<std::int64_t> Value::asInt() const
{
    if (const auto* i = std::get_if<std::int32_t>(&data_))
        return *i;
    if (const auto* i = std::get_if<std::int64_t>(&data_))
        return *i;
    return std::nullopt;
}

std::optional<double> Value::asDouble() const
{
    if (const double* d = std::get_if<double>(&data_))
        return *d;
    return std::nullopt;
}

const std::string* Value::asString() const { return std::get_if<std::string>(&data_); }

const Bytes* Value::asBytes() const { return std::get_if<Bytes>(&data_); }

// The pointer does not own the list; it stays valid while this value, or another sharing the list,
// still holds it.
const List* Value::asList() const
{
    if (const auto* l = std::get_if<std::shared_ptr<const List>>(&data_))
        return l->get();
    return nullptr;
}

const Map* Value::asMap() const
{
    if (const auto* m = std::get_if<std::shared_ptr<const Map>>(&data_))
        return m->get();
    return nullptr;
}

// Scans in stored order, so the cost grows with the map and the first of several equal keys wins.
// Keys that are not text are passed over.
const Value* Value::find(std::string_view key) const
{
    const Map* map = asMap();
    if (!map)
        return nullptr;
    for (const auto& [k, v] : *map) {
        if (const std::string* s = k.asString(); s && *s == key)
            return &v;
    }
    return nullptr;
}

bool Value::operator==(const Value& other) const
{
    // Past this check both sides hold the same alternative, so no std::get below can throw.
    if (data_.index() != other.data_.index())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::Bool:
        return std::get<bool>(data_) == std::get<bool>(other.data_);
    case Type::Int32:
        return std::get<std::int32_t>(data_) == std::get<std::int32_t>(other.data_);
    case Type::Int64:
        return std::get<std::int64_t>(data_) == std::get<std::int64_t>(other.data_);
    case Type::Double:
        return std::bit_cast<std::uint64_t>(std::get<double>(data_))
               == std::bit_cast<std::uint64_t>(std::get<double>(other.data_));
    case Type::String:
        return std::get<std::string>(data_) == std::get<std::string>(other.data_);
    case Type::Bytes:
        return std::get<Bytes>(data_) == std::get<Bytes>(other.data_);
    case Type::List: {
        const List* a = asList();
        const List* b = other.asList();
        // Copies share one list, so equal pointers settle it without comparing the items;
        // otherwise each item is compared by this same operator.
        return a == b || *a == *b;
    }
    case Type::Map: {
        const Map* a = asMap();
        const Map* b = other.asMap();
        return a == b || *a == *b;
    }
    }
    return false;
}

namespace {

void appendDouble(std::string& out, double d)
{
    // NaN and infinities are spelled out here because the C library's own spelling of them varies
    // between platforms.
    if (std::isnan(d)) {
        out += "NaN";
    } else if (std::isinf(d)) {
        out += d < 0 ? "-Infinity" : "Infinity";
    } else {
        char buf[32];
        // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        std::string text = buf;
        // Marks whole numbers as doubles: 5.0 prints as "5.0", where an Int32 prints as "5".
        if (text.find_first_of(".eE") == std::string::npos)
            text += ".0";
        out += text;
    }
}

void append(std::string& out, const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null:
        out += "null";
        break;
    case Value::Type::Bool:
        out += *v.asBool() ? "true" : "false";
        break;
    case Value::Type::Int32:
        out += std::to_string(*v.asInt());
        break;
    case Value::Type::Int64:
        // The suffix shows the width, so an Int64 5 and an Int32 5, which are not equal, also
        // print differently.
        out += std::to_string(*v.asInt()) + "L";
        break;
    case Value::Type::Double:
        appendDouble(out, *v.asDouble());
        break;
    case Value::Type::String:
        bn::appendJsonString(out, *v.asString());
        break;
    case Value::Type::Bytes: {
        const Bytes& bytes = *v.asBytes();
        out += "bytes[" + std::to_string(bytes.size()) + "]";
        if (!bytes.empty())
            out += ':';
        // Limits the output for large arrays: 40 bytes print as "bytes[40]:", 64 hex digits and
        // "...".
        constexpr std::size_t shown = 32;
        for (std::size_t i = 0; i < bytes.size() && i < shown; ++i) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
            out += buf;
        }
        if (bytes.size() > shown)
            out += "...";
        break;
    }
    case Value::Type::List: {
        out += '[';
        bool first = true;
        for (const Value& item : *v.asList()) {
            if (!first)
                out += ", ";
            first = false;
            append(out, item);
        }
        out += ']';
        break;
    }
    case Value::Type::Map: {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : *v.asMap()) {
            if (!first)
                out += ", ";
            first = false;
            // A key may be a value of any type, so it is printed by the same function; text keys
            // come out quoted.
            append(out, key);
            out += ": ";
            append(out, value);
        }
        out += '}';
        break;
    }
    }
}

}  // namespace

std::string debugString(const Value& v)
{
    std::string out;
    append(out, v);
    return out;
}

std::ostream& operator<<(std::ostream& os, const Value& v) { return os << debugString(v); }

}  // namespace engine
