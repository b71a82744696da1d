// JSON text of stored documents: what goes out reads back the same, and
// what JSON cannot hold faithfully is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/src/folders/ScanJson.h"

namespace {

using bnhost::decodeJson;
using bnhost::encodeJson;

// Sends values through encodeJson and decodeJson and expects them back equal, then expects
// encodeJson to return nothing for values JSON cannot carry. The helper wraps an empty list
// `depth` times, so nested(2) is [[[]]], three levels.
engine::Value nested(int depth)
{
    engine::Value v = engine::List{};
    for (int i = 0; i < depth; ++i)
        v = engine::List{v};
    return v;
}

TEST(ScanJson, ValuesReadBackUnchangedInMapOrder)
{
    // The integer limits would not both survive a detour through double, which rounds the maximum
    // up to 2^63.
    const engine::Value cases[] = {
        engine::Value(),
        engine::Value(true),
        engine::Value::integer(std::numeric_limits<std::int64_t>::min()),
        engine::Value::integer(std::numeric_limits<std::int64_t>::max()),
        engine::Value(0.5),
        engine::Value(1.0),  // stays a fraction
        engine::Value(-3.25e300),
        engine::Value(std::string("quote \" slash \\ tab \t line \n nul \x01 del \x7f caf\xc3\xa9 \xf0\x9f\x98\x80")),
        engine::Map{{"z", 1}, {"a", engine::List{"x", engine::Map{}, engine::List{}}}, {"m", engine::Value()}},
    };
    for (const engine::Value& value : cases) {
        const auto text = encodeJson(value);
        ASSERT_TRUE(text);
        const auto back = decodeJson(*text);
        ASSERT_TRUE(back) << *text;
        EXPECT_EQ(*back, value) << *text;
    }
    // Equal values alone would not pin the text: b stays ahead of a, so keys are not sorted.
    EXPECT_EQ(*encodeJson(engine::Map{{"b", 1}, {"a", "\n"}}), "{\"b\":1,\"a\":\"\\n\"}");
}

TEST(ScanJson, WhatJsonCannotHoldIsRefused)
{
    engine::Map many;
    for (int i = 0; i < 40; ++i)
        many.emplace_back("k" + std::to_string(i), i);
    // Repeats a key 33 entries after its twin, so comparing neighbours would not find it.
    many.emplace_back("k7", 0);
    const engine::Value refused[] = {
        engine::Value(engine::Bytes{1, 2}),
        engine::Value(std::nan("")),
        engine::Value(std::numeric_limits<double>::infinity()),
        engine::Value(std::string("\xff\xfe")),
        engine::Map{{std::string("\xc3"), 1}},
        engine::Map{{1, 1}},
        engine::Map{{"a", 1}, {"a", 2}},
        engine::Value(std::move(many)),
        nested(200),
    };
    for (const engine::Value& value : refused)
        EXPECT_FALSE(encodeJson(value));
    // With the refusal of nested(200), this places the depth limit between 101 and 200 levels.
    EXPECT_TRUE(encodeJson(nested(100)));
}

}  // namespace
