#pragma once
// A message value of the binary codec: null, bool, int32, int64, double,
// UTF-8 text, byte array, list and map (keys are values; map order is kept).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Bytes,
                 std::shared_ptr<const List>, std::shared_ptr<const Map>>
        data_;
};

// Diagnostic text of a value (JSON-like), for logs and test failures.
std::string debugString(const Value& v);

}  // namespace engine
