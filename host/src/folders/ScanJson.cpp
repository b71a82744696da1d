#include "host/src/folders/ScanJson.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/JsonNesting.h"
#include "base/Utf8.h"

namespace bnhost {

namespace {

using Json = nlohmann::ordered_json;
constexpr int kMaxDepth = bn::kMaxJsonNesting;

std::optional<Json> toJson(const engine::Value& v, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    switch (v.type()) {
    case engine::Value::Type::Null:
        return Json(nullptr);
    case engine::Value::Type::Bool:
        return Json(*v.asBool());
    case engine::Value::Type::Int32:
    case engine::Value::Type::Int64:
        return Json(*v.asInt());
    case engine::Value::Type::Double: {
        const double d = *v.asDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return Json(d);
    }
    case engine::Value::Type::String:
        if (!bn::isValidUtf8(*v.asString()))
            return std::nullopt;
        return Json(*v.asString());
    case engine::Value::Type::Bytes:
        return std::nullopt;
    case engine::Value::Type::List: {
        Json out = Json::array();
        for (const engine::Value& e : *v.asList()) {
            std::optional<Json> j = toJson(e, depth + 1);
            if (!j)
                return std::nullopt;
            out.push_back(std::move(*j));
        }
        return out;
    }
    case engine::Value::Type::Map: {
        Json out = Json::object();
        for (const auto& [key, value] : *v.asMap()) {
            const std::string* k = key.asString();
            if (!k || !bn::isValidUtf8(*k) || out.contains(*k))
                return std::nullopt;
            std::optional<Json> j = toJson(value, depth + 1);
            if (!j)
                return std::nullopt;
            out[*k] = std::move(*j);
        }
        return out;
    }
    }
    return std::nullopt;
}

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
    std::optional<Json> j = toJson(value, 0);
    if (!j)
        return std::nullopt;
    try {
        return j->dump();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<engine::Value> decodeJson(std::string_view text)
{
    // The parser keeps its own stack, but a deeply nested file would still
    // grow a huge tree: measure the nesting first.
    if (!bn::jsonNestingWithin(text, kMaxDepth))
        return std::nullopt;
    try {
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
    const std::optional<double> d = value.asDouble();
    // 2^63 is exactly representable; every finite double below it fits.
    if (!d || !std::isfinite(*d) || *d >= 9223372036854775808.0 || *d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

}  // namespace bnhost
