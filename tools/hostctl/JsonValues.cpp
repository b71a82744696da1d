/*
 * Converts between the driver's JSON and the engine's channel values in both directions, recursing
 * through lists and maps. On the way in, toValue dispatches on the JSON type and hands objects to
 * objectValue, which tells the typed forms from ordinary maps and calls toValue again for the
 * elements. The first failure at whatever depth fills the caller's error string and makes the
 * whole conversion yield nullopt, so no partial value gets out. On the way out, toJson uses the
 * typed forms where plain JSON has no equivalent.
 */
#include "JsonValues.h"

#include <QByteArray>
#include <cmath>
#include <limits>

namespace hostctl {
namespace {

// The object must hold this key alone: {"$int64": 5, "x": 1} is read as an ordinary map with two
// entries.
bool typedForm(const Json& json, const char* key) { return json.is_object() && json.size() == 1 && json.contains(key); }

std::optional<double> specialDouble(const std::string& text)
{
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// An object: one of the typed forms ("$bytes", "$double", "$int64") or a map.
std::optional<engine::Value> objectValue(const Json& json, std::string& error)
{
    if (typedForm(json, "$bytes")) {
        const auto& text = json["$bytes"];
        if (!text.is_string()) {
            error = "$bytes needs base64 text";
            return std::nullopt;
        }
        // By default Qt skips characters outside the base64 alphabet; the abort flag turns them
        // into an error, so mistyped text is refused rather than decoded to other bytes.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            error = "$bytes is not base64";
            return std::nullopt;
        }
        return engine::Value(engine::Bytes(decoded.decoded.begin(), decoded.decoded.end()));
    }
    if (typedForm(json, "$double")) {
        const auto& number = json["$double"];
        // Integers count as numbers here, so {"$double": 5} gives the double 5.0, where a bare 5
        // gives an integer.
        if (number.is_number())
            return engine::Value(number.get<double>());
        if (number.is_string())
            if (const auto special = specialDouble(number.get<std::string>()))
                return engine::Value(*special);
        error = "$double needs a number, \"NaN\", \"Infinity\" or \"-Infinity\"";
        return std::nullopt;
    }
    if (typedForm(json, "$int64")) {
        const auto& number = json["$int64"];
        // The parser stores non-negative integers as unsigned, so only those can exceed the signed
        // range: 9223372036854775808 is refused here, where the conversion would otherwise turn it
        // negative.
        if (number.is_number_integer()
            && (!number.is_number_unsigned()
                || number.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            return engine::Value(number.get<std::int64_t>());
        error = "$int64 needs a 64-bit integer";
        return std::nullopt;
    }
    engine::Map map;
    for (const auto& [key, element] : json.items()) {
        auto value = toValue(element, error);
        if (!value)
            return std::nullopt;
        map.emplace_back(engine::Value(key), std::move(*value));
    }
    return engine::Value(std::move(map));
}

}  // namespace

std::optional<engine::Value> toValue(const Json& json, std::string& error)
{
    switch (json.type()) {
    case Json::value_t::null:
        return engine::Value();
    case Json::value_t::boolean:
        return engine::Value(json.get<bool>());
    case Json::value_t::number_integer:
        return engine::Value::integer(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto v = json.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            error = "integer out of range";
            return std::nullopt;
        }
        return engine::Value::integer(static_cast<std::int64_t>(v));
    }
    case Json::value_t::number_float:
        return engine::Value(json.get<double>());
    case Json::value_t::string:
        return engine::Value(json.get<std::string>());
    case Json::value_t::array: {
        engine::List list;
        for (const auto& element : json) {
            auto value = toValue(element, error);
            if (!value)
                return std::nullopt;
            list.push_back(std::move(*value));
        }
        return engine::Value(std::move(list));
    }
    case Json::value_t::object:
        return objectValue(json, error);
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    error = "unsupported JSON value";
    return std::nullopt;
}

Json toJson(const engine::Value& value)
{
    using T = engine::Value::Type;
    switch (value.type()) {
    case T::Null:
        return nullptr;
    case T::Bool:
        return *value.asBool();
    // Both widths print as a plain number, so the JSON does not show which one the value had.
    case T::Int32:
    case T::Int64:
        return *value.asInt();
    case T::Double: {
        const double d = *value.asDouble();
        // JSON has no spelling for NaN or the infinities, and the library would print them as
        // null; the typed form lets specialDouble read them back.
        if (std::isnan(d))
            return Json{{"$double", "NaN"}};
        if (std::isinf(d))
            return Json{{"$double", d > 0 ? "Infinity" : "-Infinity"}};
        return d;
    }
    case T::String:
        return *value.asString();
    case T::Bytes: {
        const auto& bytes = *value.asBytes();
        const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        return Json{{"$bytes", raw.toBase64().toStdString()}};
    }
    case T::List: {
        Json out = Json::array();
        for (const auto& element : *value.asList())
            out.push_back(toJson(element));
        return out;
    }
    case T::Map: {
        Json out = Json::object();
        // JSON keys must be text, so other keys use their debug text; entries whose texts coincide
        // share one member, which keeps the last value.
        for (const auto& [key, element] : *value.asMap())
            out[key.isString() ? *key.asString() : engine::debugString(key)] = toJson(element);
        return out;
    }
    }
    return nullptr;
}

}  // namespace hostctl
