#pragma once
// A message value of the binary codec: null, bool, int32, int64, double,
// UTF-8 text, byte array, list and map (keys are values; map order is kept).
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value;
using List = std::vector<Value>;
using Map = std::vector<std::pair<Value, Value>>;  // insertion order kept
using Bytes = std::vector<std::uint8_t>;

class Value {
public:
    enum class Type { Null, Bool, Int32, Int64, Double, String, Bytes, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : data_(v) {}
    Value(std::int32_t v) : data_(v) {}
    Value(std::int64_t v) : data_(v) {}
    // Other integer types (qint64/long long is int64; the rest by value, as
    // Value::integer does; unsigned values past INT64_MAX saturate).
    template <typename T>
    requires(std::is_integral_v<
                 T> && !std::is_same_v<T, bool> && !std::is_same_v<T, std::int32_t> && !std::is_same_v<T, std::int64_t>)
        Value(T v)
    {
        if constexpr (std::is_signed_v<T> && sizeof(T) == sizeof(std::int64_t)) {
            data_ = static_cast<std::int64_t>(v);
        } else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            const auto max = static_cast<T>(std::numeric_limits<std::int64_t>::max());
            *this = integer(v > max ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(v));
        } else {
            *this = integer(static_cast<std::int64_t>(v));
        }
    }
    Value(double v) : data_(v) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(std::string_view v) : data_(std::string(v)) {}
    Value(Bytes v) : data_(std::move(v)) {}
    Value(List v) : data_(std::make_shared<List>(std::move(v))) {}
    Value(Map v) : data_(std::make_shared<Map>(std::move(v))) {}
    // Picks int32 when the number fits, else int64 (as the codec's writers do).
    static Value integer(std::int64_t v);

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int32 || type() == Type::Int64; }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Typed access; each returns nullopt/nullptr when the value has another type.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInt() const;  // int32 or int64
    std::optional<double> asDouble() const;
    const std::string* asString() const;
    const Bytes* asBytes() const;
    const List* asList() const;
    const Map* asMap() const;

    // Map lookup by text key; nullptr when this is not a map or the key is absent.
    const Value* find(std::string_view key) const;

    // Exact equality: same type (int32 5 != int64 5) and same contents; doubles
    // compare by bit pattern (NaN == NaN, 0.0 != -0.0), as the codec keeps them.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Bytes,
                 std::shared_ptr<const List>, std::shared_ptr<const Map>>
        data_;
};

// Diagnostic text of a value (JSON-like), for logs and test failures.
std::string debugString(const Value& v);
// Prints debugString (also used by GoogleTest to show values).
std::ostream& operator<<(std::ostream& os, const Value& v);

}  // namespace engine
