/*
 * Turns engine values into compact JSON text and back, and reads numbers as 64-bit integers.
 * encodeJson has Writer walk the value recursively and append to one string; the first part that
 * cannot be written makes the enclosing calls return false, and the partial text is dropped.
 * decodeJson checks the nesting, parses into an ordered tree and has fromJson rebuild the value
 * from it. Both directions share one depth limit, and doubles are written so that they come back
 * as doubles.
 */
#include "host/src/folders/ScanJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

#include "base/JsonNesting.h"
#include "base/JsonText.h"
#include "base/Utf8.h"

namespace bnhost {

// String values and map keys both come through here by way of Writer::text, so one invalid UTF-8
// sequence in either makes encodeJson fail as a whole.
bool appendJsonText(std::string& out, std::string_view text)
{
    if (!bn::isValidUtf8(text))
        return false;
    bn::appendJsonString(out, text);
    return true;
}

namespace {

using Json = nlohmann::ordered_json;
constexpr int kMaxDepth = bn::kMaxJsonNesting;

// JSON text written straight from the value (a stored library of 100,000
// entries is written in a fraction of the time a JSON tree would take).
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    bool value(const engine::Value& v, int depth)
    {
        // The root is depth 0 and each enclosing list or map adds one, so this check bounds the
        // recursion.
        if (depth > kMaxDepth)
            return false;
        switch (v.type()) {
        case engine::Value::Type::Null:
            out_ += "null";
            return true;
        case engine::Value::Type::Bool:
            out_ += *v.asBool() ? "true" : "false";
            return true;
        case engine::Value::Type::Int32:
        case engine::Value::Type::Int64: {
            // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars
            // cannot run out of room.
            char digits[24];
            char* const end = std::to_chars(digits, digits + sizeof digits, *v.asInt()).ptr;
            out_.append(digits, end);
            return true;
        }
        case engine::Value::Type::Double:
            return number(*v.asDouble());
        case engine::Value::Type::String:
            return text(*v.asString());
        case engine::Value::Type::Bytes:
            return false;
        case engine::Value::Type::List: {
            out_.push_back('[');
            bool first = true;
            for (const engine::Value& e : *v.asList()) {
                if (!first)
                    out_.push_back(',');
                first = false;
                if (!value(e, depth + 1))
                    return false;
            }
            out_.push_back(']');
            return true;
        }
        case engine::Value::Type::Map:
            return map(*v.asMap(), depth);
        }
        return false;
    }

private:
    bool map(const engine::Map& m, int depth)
    {
        // A key given twice cannot be written faithfully.
        std::unordered_set<std::string_view> seen;
        // Up to 16 keys are compared with the earlier ones directly, which spares small maps the
        // hash set; larger maps use the set to avoid quadratic work.
        const bool many = m.size() > 16;
        out_.push_back('{');
        for (std::size_t i = 0; i < m.size(); ++i) {
            const std::string* k = m[i].first.asString();
            if (!k)
                return false;
            // Dereferencing the earlier keys is sound because each passed the string check in its
            // own round. With the keys a, b, a the third round finds the first a and the map is
            // refused.
            if (many ? !seen.insert(*k).second : std::any_of(m.begin(), m.begin() + i, [&](const auto& earlier) {
                    return *earlier.first.asString() == *k;
                }))
                return false;
            if (i > 0)
                out_.push_back(',');
            if (!text(*k))
                return false;
            out_.push_back(':');
            if (!value(m[i].second, depth + 1))
                return false;
        }
        out_.push_back('}');
        return true;
    }

    bool number(double d)
    {
        if (!std::isfinite(d))
            return false;
        // to_chars gives the shortest text that reads back as the same double: 0.1 stays 0.1,
        // 1e300 becomes 1e+300 and needs nothing more, while 2.0 becomes 2 and gets a .0, without
        // which fromJson would return an integer.
        char digits[32];
        char* const end = std::to_chars(digits, digits + sizeof digits, d).ptr;
        out_.append(digits, end);
        // Written as a number with a fraction, so it reads back as one.
        if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end)
            out_ += ".0";
        return true;
    }

    bool text(const std::string& t) { return appendJsonText(out_, t); }

    std::string& out_;
};

std::optional<engine::Value> fromJson(const Json& j, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    switch (j.type()) {
    case Json::value_t::null:
        return engine::Value();
    case Json::value_t::boolean:
        return engine::Value(j.get<bool>());
    case Json::value_t::number_integer:
        return engine::Value::integer(j.get<std::int64_t>());
    // The parser gives non-negative integers this type, so 5 arrives here and -5 in the case
    // above. Up to 9223372036854775807 they stay integers; from 9223372036854775808 on they become
    // doubles, which may round.
    case Json::value_t::number_unsigned: {
        const std::uint64_t u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return engine::Value::integer(static_cast<std::int64_t>(u));
        return engine::Value(static_cast<double>(u));
    }
    case Json::value_t::number_float:
        return engine::Value(j.get<double>());
    case Json::value_t::string:
        return engine::Value(j.get<std::string>());
    case Json::value_t::array: {
        engine::List list;
        list.reserve(j.size());
        for (const Json& e : j) {
            std::optional<engine::Value> v = fromJson(e, depth + 1);
            if (!v)
                return std::nullopt;
            list.push_back(std::move(*v));
        }
        return engine::Value(std::move(list));
    }
    case Json::value_t::object: {
        engine::Map map;
        map.reserve(j.size());
        for (const auto& [key, value] : j.items()) {
            std::optional<engine::Value> v = fromJson(value, depth + 1);
            if (!v)
                return std::nullopt;
            map.emplace_back(engine::Value(key), std::move(*v));
        }
        return engine::Value(std::move(map));
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> encodeJson(const engine::Value& value)
{
    std::string out;
    if (!Writer(out).value(value, 0))
        return std::nullopt;
    return out;
}

std::optional<engine::Value> decodeJson(std::string_view text)
{
    // The parser keeps its own stack, but a deeply nested file would still
    // grow a huge tree: measure the nesting first.
    if (!bn::jsonNestingWithin(text, kMaxDepth))
        return std::nullopt;
    try {
        // Json::parse throws on malformed or empty text and on numbers beyond the range of a
        // double, such as 1e999; the catch turns this into nullopt.
        const Json j = Json::parse(text.begin(), text.end());
        return fromJson(j, 0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> numberAsInt64(const engine::Value& value)
{
    if (const std::optional<std::int64_t> i = value.asInt())
        return i;
    // The range test has to come before the cast, since converting a double outside the 64-bit
    // range is undefined behaviour. -2^63 itself fits and is accepted, 2^63 is not.
    const std::optional<double> d = value.asDouble();
    // 2^63 is exactly representable; every finite double below it fits.
    if (!d || !std::isfinite(*d) || *d >= 9223372036854775808.0 || *d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

}  // namespace bnhost
