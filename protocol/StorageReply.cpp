/*
 * Turns the storage reply into the engine's map value and back. Writing puts the two required
 * sizes first and adds an optional key when its field is set. Reading goes field by field and
 * stops with the same shape error at the first one that does not fit. Both integers and doubles
 * pass through one helper, so a sender may use either kind of number.
 */
#include "protocol/StorageReply.h"

#include <cmath>

namespace protocol {
namespace {

ShapeError wrongShape() { return ShapeError{"The storage reply has the wrong shape"}; }

// A number cut to an integer; nullopt for anything else, NaN, infinities and
// values outside int64.
std::optional<std::int64_t> integerOf(const engine::Value& value)
{
    if (auto integer = value.asInt())
        return *integer;
    if (auto number = value.asDouble()) {
        const double cut = std::trunc(*number);
        // The upper bound is 2^63, which a double holds exactly but int64 does not, hence >=; the
        // lower bound, -2^63, is a valid int64. Casting a double outside this range is undefined
        // behaviour, so the check must come before the cast. 12.9 becomes 12 and -0.5 becomes 0.
        if (!std::isfinite(cut) || cut < -9223372036854775808.0 || cut >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(cut);
    }
    return std::nullopt;
}

}  // namespace

engine::Value StorageReply::toValue() const
{
    engine::Map map{{storage_key::capacity, engine::Value(capacity)},
                    {storage_key::available, engine::Value(available)}};
    if (allocatable)
        map.emplace_back(storage_key::allocatable, engine::Value(*allocatable));
    if (label)
        map.emplace_back(storage_key::label, *label);
    if (free)
        map.emplace_back(storage_key::free, engine::Value(*free));
    return map;
}

Decoded<StorageReply> StorageReply::fromValue(const engine::Value& reply)
{
    if (!reply.isMap())
        return wrongShape();
    auto required = [&](const char* key) -> std::optional<std::int64_t> {
        const engine::Value* value = reply.find(key);
        return value ? integerOf(*value) : std::nullopt;
    };
    const auto capacity = required(storage_key::capacity);
    const auto available = required(storage_key::available);
    // Tests that the numbers are there, not their size: a capacity of 0 passes.
    if (!capacity || !available)
        return wrongShape();
    StorageReply result{*capacity, *available, std::nullopt, std::nullopt, std::nullopt};
    // A missing key and a null both leave the field unset, but a value of the wrong type fails the
    // whole reply.
    if (const engine::Value* value = reply.find(storage_key::allocatable); value && !value->isNull()) {
        result.allocatable = integerOf(*value);
        if (!result.allocatable)
            return wrongShape();
    }
    if (const engine::Value* value = reply.find(storage_key::label); value && !value->isNull()) {
        const std::string* text = value->asString();
        if (!text)
            return wrongShape();
        result.label = *text;
    }
    if (const engine::Value* value = reply.find(storage_key::free); value && !value->isNull()) {
        result.free = integerOf(*value);
        if (!result.free)
            return wrongShape();
    }
    return result;
}

}  // namespace protocol
