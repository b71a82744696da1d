/*
 * Reads, converts and writes library entries whose shape isn't known beforehand. The loose getters
 * all go through valueAt and treat a missing key and a value of the wrong kind alike, which lets
 * sentForm fill its fields without failing. encodeLoose and appendLooseJson walk the whole value
 * recursively and keep keys that no getter knows, in the order they were inserted. The JSON form
 * can fail midway, so its result has to be checked before the text is used.
 */
#include "host/src/library/LooseEntry.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "host/src/folders/ScanJson.h"

namespace bnhost::library {

namespace {

// The pointer leads into `map` itself, so it holds while the map lives and isn't changed. A key
// holding JSON null gives a pointer to that null, which the callers then refuse by its kind.
const LooseValue* valueAt(const LooseValue& map, const char* key)
{
    if (!map.is_object())
        return nullptr;
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &*found;
}

void appendInteger(std::string& out, std::int64_t n)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars always has room
    // and its error code needs no test.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace

// Borrowed from the map, not copied; sentForm makes its own copy.
const std::string* looseText(const LooseValue& map, const char* key)
{
    const LooseValue* value = valueAt(map, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// No conversion takes place: 1 or "true" gives nullopt, which stays distinct from a stored false.
std::optional<bool> looseFlag(const LooseValue& map, const char* key)
{
    const LooseValue* value = valueAt(map, key);
    return value && value->is_boolean() ? std::optional<bool>(value->get<bool>()) : std::nullopt;
}

std::optional<std::int64_t> looseWholeNumber(const LooseValue& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        return std::nullopt;
    // The range is tested before the cast, because casting a double outside it is undefined. NaN
    // needs isfinite, as both comparisons are false for it. The lower bound itself is allowed,
    // since -2^63 fits: -2.9 gives -2, and 2^63 gives nullopt.
    const double d = value.get<double>();
    // 2^63 is exactly representable; every finite double below it fits.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> looseWholeNumber(const LooseValue& map, const char* key)
{
    const LooseValue* value = valueAt(map, key);
    return value ? looseWholeNumber(*value) : std::nullopt;
}

protocol::SentLibraryEntry sentForm(const LooseEntry& entry)
{
    namespace key = protocol::entry_key;
    const LooseValue& map = entry.value;
    protocol::SentLibraryEntry sent;
    // Returned before isMap is set, so a value that is no map can be told from a map without
    // usable fields.
    if (!map.is_object())
        return sent;
    const auto text = [&map](const char* name) {
        const std::string* found = looseText(map, name);
        return found ? std::optional<std::string>(*found) : std::nullopt;
    };
    sent.isMap = true;
    // A field of the wrong kind comes out as absent: a path of 5 gives the same nullopt as no
    // path.
    sent.root = text(key::root);
    sent.path = text(key::path);
    sent.identity = text(key::identity);
    sent.stamp = text(key::stamp);
    sent.fileId = text(key::fileId);
    sent.app = looseFlag(map, key::app);
    sent.canTrash = looseFlag(map, key::canTrash);
    sent.complete = looseFlag(map, key::complete);
    return sent;
}

void encodeLoose(engine::Bytes& out, const LooseValue& value)
{
    switch (value.type()) {
    case LooseValue::value_t::boolean:
        return engine::encodeBool(out, value.get<bool>());
    case LooseValue::value_t::number_integer:
        return engine::encodeInteger(out, value.get<std::int64_t>());
    // Unsigned values are written as doubles here and in appendLooseJson, so both forms treat them
    // alike.
    case LooseValue::value_t::number_unsigned:
    case LooseValue::value_t::number_float:
        return engine::encodeDouble(out, value.get<double>());
    case LooseValue::value_t::string:
        return engine::encodeText(out, value.get_ref<const std::string&>());
    case LooseValue::value_t::binary:
        return engine::encodeByteArray(out, value.get_binary());
    case LooseValue::value_t::array:
        // The header announces the number of items, so exactly that many must follow; an item with
        // no other encoding is written as null rather than left out.
        engine::encodeListHeader(out, value.size());
        for (const LooseValue& item : value)
            encodeLoose(out, item);
        return;
    case LooseValue::value_t::object:
        engine::encodeMapHeader(out, value.size());
        for (const auto& [key, item] : value.items()) {
            engine::encodeText(out, key);
            encodeLoose(out, item);
        }
        return;
    default:
        return engine::encodeNull(out);
    }
}

bool appendLooseJson(std::string& out, const LooseValue& value, int depthLeft)
{
    // Scalars use a level too. With depthLeft 1, [1] passes, as the number is reached at 0, while
    // [[1]] fails, as its number is reached at -1.
    if (depthLeft < 0)
        return false;
    switch (value.type()) {
    case LooseValue::value_t::null:
        out += "null";
        return true;
    case LooseValue::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return true;
    case LooseValue::value_t::number_integer:
        appendInteger(out, value.get<std::int64_t>());
        return true;
    case LooseValue::value_t::number_unsigned:
    case LooseValue::value_t::number_float:
        return appendJsonNumber(out, value.get<double>());
    case LooseValue::value_t::string:
        return appendJsonText(out, value.get_ref<const std::string&>());
    case LooseValue::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const LooseValue& item : value) {
            // exchange returns the old value, so the first item gets no comma and later ones do.
            if (!std::exchange(first, false))
                out.push_back(',');
            if (!appendLooseJson(out, item, depthLeft - 1))
                return false;
        }
        out.push_back(']');
        return true;
    }
    case LooseValue::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!std::exchange(first, false))
                out.push_back(',');
            // Keys go through the same text check as values, so a bad key fails the whole value.
            if (!appendJsonText(out, key))
                return false;
            out.push_back(':');
            if (!appendLooseJson(out, item, depthLeft - 1))
                return false;
        }
        out.push_back('}');
        return true;
    }
    default:  // binary
        return false;
    }
}

}  // namespace bnhost::library
