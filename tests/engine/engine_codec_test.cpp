// The codec and the method-call envelopes: exact round trips, and malformed
// input refused with a DecodeError (never a crash, hang or huge allocation).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/MethodCall.h"
#include "engine/StandardCodec.h"

using namespace engine;

namespace {

// Encodes and decodes once. A decode failure is recorded and an empty Value returned, so a loop
// over many cases goes on to the next.
Value roundTrip(const Value& v)
{
    auto decoded = decode(encode(v));
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
        ADD_FAILURE() << "decode failed: " << error->message << " for " << v;
        return {};
    }
    return std::get<Value>(decoded);
}

// Wraps an empty list depth times: nested(0) is [], nested(2) is [[[]]], so the result holds depth
// + 1 lists.
Value nested(int depth)
{
    Value v = Value(List{});
    for (int i = 0; i < depth; ++i)
        v = Value(List{v});
    return v;
}

}  // namespace

// Equality here is stricter than that of C++ numbers, so that the round-trip tests notice a
// changed type, sign or order.
TEST(EngineValue, EqualityIsExactIncludingTypeAndDoubleBits)
{
    EXPECT_NE(Value(std::int32_t{5}), Value(std::int64_t{5}));
    // Value::integer takes the narrow type whenever the number fits: the lowest int32 stays Int32,
    // while 2147483648, one above the highest, becomes Int64.
    EXPECT_EQ(Value::integer(5).type(), Value::Type::Int32);
    EXPECT_EQ(Value::integer(std::int64_t{1} << 40).type(), Value::Type::Int64);
    EXPECT_EQ(Value::integer(std::numeric_limits<std::int32_t>::min()).type(), Value::Type::Int32);
    EXPECT_EQ(Value::integer(std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1).type(), Value::Type::Int64);
    // Doubles are compared by their bits, so a NaN equals the same NaN, and 0.0 differs from -0.0
    // although == calls them equal.
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()), Value(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_NE(Value(0.0), Value(-0.0));
    EXPECT_NE(Value(1.0), Value(std::int32_t{1}));
    EXPECT_NE(Value(Map{{"a", 1}, {"b", 2}}), Value(Map{{"b", 2}, {"a", 1}}));  // order matters
    // Other integer types: long long as int64, smaller and unsigned ones by value.
    EXPECT_EQ(Value(static_cast<long long>(5)).type(), Value::Type::Int64);
    EXPECT_EQ(Value(std::size_t{7}), Value(std::int32_t{7}));
    // An unsigned value beyond the int64 range is clamped to the highest int64 instead of turning
    // negative.
    EXPECT_EQ(Value(std::numeric_limits<std::uint64_t>::max()), Value(std::numeric_limits<std::int64_t>::max()));
    // 4000000000 exceeds the int32 maximum of 2147483647, so it is stored as int64.
    EXPECT_EQ(Value(std::uint32_t{4000000000u}), Value(std::int64_t{4000000000}));
}

// Reads that do not fit give an empty result or a null pointer, so callers can probe a value
// without checking its type first.
TEST(EngineValue, AccessorsAndFind)
{
    // The integer key shows that a map may mix key types and that a lookup by text passes over it.
    Value map(Map{{Value(1), "int key"}, {"name", "x"}, {"size", std::int64_t{9}}});
    ASSERT_NE(map.find("name"), nullptr);
    EXPECT_EQ(*map.find("name")->asString(), "x");
    EXPECT_EQ(map.find("size")->asInt(), 9);
    EXPECT_EQ(map.find("missing"), nullptr);
    EXPECT_EQ(Value("x").find("x"), nullptr);
    EXPECT_FALSE(Value("x").asInt());
    EXPECT_EQ(Value("x").asList(), nullptr);
    EXPECT_EQ(Value(true).asBool(), true);
    // The L suffix marks an int64, so a type mismatch can be seen in a failure message.
    EXPECT_EQ(debugString(Value(Map{{"a", List{1, std::int64_t{2}, 1.5, nullptr}}})), R"({"a": [1, 2L, 1.5, null]})");
}

// Covers each value type with its extremes, empty and nested forms, and text with a NUL inside.
TEST(EngineCodec, RoundTripsEveryTypeExactly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::string longText(70000, 'x');  // needs the 32-bit size form
    Bytes mediumBytes(300, 0xAB);      // needs the 16-bit size form
    const std::vector<Value> cases = {
        Value(),
        Value(true),
        Value(false),
        Value(std::int32_t{0}),
        Value(std::numeric_limits<std::int32_t>::min()),
        Value(std::numeric_limits<std::int32_t>::max()),
        Value(std::int64_t{5}),
        Value(std::numeric_limits<std::int64_t>::min()),
        Value(std::numeric_limits<std::int64_t>::max()),
        Value(0.0),
        Value(-0.0),
        Value(nan),
        Value(inf),
        Value(-inf),
        Value(std::numeric_limits<double>::denorm_min()),
        Value(""),
        Value("Grüße, 世界 🌍"),
        Value(std::string("nul\0inside", 10)),
        Value(longText),
        Value(Bytes{}),
        Value(Bytes{0, 1, 254, 255}),
        Value(mediumBytes),
        Value(List{}),
        Value(Map{}),
        Value(List{1, "two", List{3.0, Map{{"k", nullptr}}}, Bytes{9}}),
        Value(Map{{"z", 1}, {"a", 2}, {"m", 3}}),
        Value(Map{{Value(1), "int key"}, {Value(List{1, 2}), "list key"}, {Value(), "null key"}, {Value(2.5), Map{}}}),
        nested(100),
    };
    for (const Value& v : cases) {
        Value back = roundTrip(v);
        // The text is cut to 200 characters, since one case holds 70000.
        EXPECT_EQ(back, v) << debugString(v).substr(0, 200);
        EXPECT_EQ(back.type(), v.type());
    }
    // NaN payload and the sign of zero survive bit for bit.
    EXPECT_TRUE(std::signbit(*roundTrip(Value(-0.0)).asDouble()));
    EXPECT_TRUE(std::isnan(*roundTrip(Value(nan)).asDouble()));
}

// The piecewise writers give the bytes of the whole value, across the size
// and integer boundaries of the format.
TEST(EngineCodec, PiecewiseWritersMatchEncode)
{
    // The sizes on both sides of each change of form: 253 is the last that fits in one byte, 254
    // and 65535 use the 16-bit form, and 65536 is the first to need 32 bits.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{253}, std::size_t{254}, std::size_t{65535}, std::size_t{65536}}) {
        const std::string text(size, 't');
        Bytes piecewise;
        encodeText(piecewise, text);
        EXPECT_EQ(piecewise, encode(Value(text))) << size;

        // The writers append to the buffer, so it has to be emptied between parts.
        piecewise.clear();
        // The header only announces the count; the caller must then write exactly that many items.
        encodeListHeader(piecewise, size);
        for (std::size_t i = 0; i < size; ++i)
            encodeBool(piecewise, i % 2 == 0);
        List list;
        for (std::size_t i = 0; i < size; ++i)
            list.emplace_back(i % 2 == 0);
        EXPECT_EQ(piecewise, encode(Value(list))) << size;

        piecewise.clear();
        // The count is in pairs, and key and value follow alternately. The repeated key "k" is
        // kept each time, because a Map here is an ordered list of pairs that does not merge equal
        // keys.
        encodeMapHeader(piecewise, size);
        Map map;
        for (std::size_t i = 0; i < size; ++i) {
            encodeText(piecewise, "k");
            encodeInteger(piecewise, static_cast<std::int64_t>(i));
            map.emplace_back("k", Value::integer(static_cast<std::int64_t>(i)));
        }
        EXPECT_EQ(piecewise, encode(Value(map))) << size;
    }
    // Includes the numbers just outside the int32 range on both sides, where the writer has to
    // switch to the int64 form exactly as Value::integer does.
    for (std::int64_t n :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{std::numeric_limits<std::int32_t>::max()},
          std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
          std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1, std::numeric_limits<std::int64_t>::min()}) {
        Bytes piecewise;
        encodeInteger(piecewise, n);
        EXPECT_EQ(piecewise, encode(Value::integer(n))) << n;
    }
}

// Each case breaks one rule of the format, and both the decoder and the check without building
// must refuse it with the same message.
TEST(EngineCodec, MalformedInputGivesDecodeError)
{
    // 600 lists, each holding the next, around a single null. It is well formed, so only the depth
    // limit can refuse it.
    Bytes tooDeep;
    for (int i = 0; i < 600; ++i) {
        tooDeep.push_back(12);  // list of one
        tooDeep.push_back(1);
    }
    tooDeep.push_back(0);
    // This one has 501 nested lists and must pass, so the limit has to lie above that and below
    // the case before.
    Bytes deepButAllowed = encode(nested(500));

    // The huge sizes claim up to 4294967295 items with almost no data behind them, so a size must
    // be checked against the remaining bytes before memory is reserved. In {12, 3, 0, 0} a list
    // promises three items and brings two nulls; in {0, 0} a complete null is followed by one byte
    // too many.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"unknown type byte", {5}},
        {"type byte 255", {255}},
        {"truncated int32", {3, 1, 2}},
        {"truncated int64", {4, 1, 2, 3, 4, 5, 6, 7}},
        {"truncated double", {6, 0, 0}},
        {"string longer than data", {7, 5, 'a', 'b'}},
        {"string size missing", {7}},
        {"truncated 16-bit size", {7, 254, 1}},
        {"huge 32-bit string size", {7, 255, 0xff, 0xff, 0xff, 0xff, 'a'}},
        {"huge 32-bit byte array size", {8, 255, 0xff, 0xff, 0xff, 0x7f}},
        {"huge list size", {12, 255, 0xff, 0xff, 0xff, 0xff, 0}},
        {"huge map size", {13, 255, 0xff, 0xff, 0xff, 0xff, 0, 0}},
        {"list missing items", {12, 3, 0, 0}},
        {"map missing value", {13, 1, 0}},
        {"trailing bytes", {0, 0}},
        {"trailing garbage after list", {12, 1, 1, 7}},
        {"nesting too deep", tooDeep},
    };
    for (const auto& [name, bytes] : cases) {
        auto result = decode(bytes);
        // Fatal, because the next lines take the error out of the result.
        ASSERT_TRUE(std::holds_alternative<DecodeError>(result)) << name;
        EXPECT_FALSE(std::get<DecodeError>(result).message.empty()) << name;
        // The check that builds nothing finds the same fault.
        const auto checked = checkValues(bytes, 0, 1);
        ASSERT_TRUE(checked) << name;
        EXPECT_EQ(checked->message, std::get<DecodeError>(result).message) << name;
    }
    EXPECT_TRUE(std::holds_alternative<Value>(decode(deepButAllowed)));
    EXPECT_FALSE(checkValues(deepButAllowed, 0, 1));
}

// Feeds 4000 inputs to each decoder and checks that the full decode and the check without building
// agree on every one.
TEST(EngineCodec, RandomAndMutatedInputNeverCrashes)
{
    // A fixed seed makes each run use the same inputs, so a failure can be repeated.
    std::mt19937 rng(20261217);
    // A valid mixture of types and nesting, so that small edits to its bytes reach deep into the
    // decoder.
    const Bytes seed = encode(Value(Map{
        {"name", "Grüße"},
        {"items", List{1, std::int64_t{-7}, 2.5, Bytes{1, 2, 3}, List{}, Map{{nullptr, false}}}},
        {"deep", nested(8)},
    }));
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xff); };
    int decodedOk = 0;
    for (int i = 0; i < 4000; ++i) {
        Bytes input;
        // Even rounds use up to 63 random bytes, which mostly test early refusal. Odd rounds
        // damage the valid encoding with one to four edits.
        if (i % 2 == 0) {
            input.resize(rng() % 64);
            for (auto& b : input)
                b = byte();
        } else {
            input = seed;
            const int edits = 1 + static_cast<int>(rng() % 4);
            // An edit may cut the input down to nothing, and the modulo below would then divide by
            // zero, so the loop stops on empty input.
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const std::size_t at = rng() % input.size();
                // The four edits replace a byte, remove one, insert one, or cut the input off at
                // the chosen place.
                switch (rng() % 4) {
                case 0:
                    input[at] = byte();
                    break;
                case 1:
                    input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                case 2:
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), byte());
                    break;
                case 3:
                    input.resize(at);
                    break;
                }
            }
        }
        auto result = decode(input);
        if (auto* v = std::get_if<Value>(&result)) {
            // Whatever decodes must encode back to the same bytes' value.
            ++decodedOk;
            EXPECT_EQ(roundTrip(*v), *v);
        }
        const auto checked = checkValues(input, 0, 1);
        // An error from the check must mean a DecodeError from the decoder, and the other way
        // round.
        EXPECT_EQ(checked.has_value(), std::holds_alternative<DecodeError>(result));
        // The envelope and call decoders share the reader; they must hold too.
        (void)decodeEnvelope(input);
        (void)decodeMethodCall(input);
    }
    // Guards against a decoder that refuses everything, with which the checks on decoded values
    // would never run.
    EXPECT_GT(decodedOk, 0);
}

// Walks through a map by hand. The caller has to ask for the pieces in the order they were
// written, because each successful read moves the position forward.
TEST(EngineCodec, DecoderReadsAValuePieceByPiece)
{
    const Value skipped = Map{{"deep", nested(20)}, {"raw", Bytes{1, 2}}, {"d", 0.5}};
    const Bytes bytes = encode(Value(Map{{"name", "Grüße"}, {"n", std::int64_t{1} << 40}, {"rest", skipped}}));
    Decoder d(bytes, 0);
    std::size_t size = 0;
    // next() only looks at the kind of the coming value; the header is still there to be read
    // afterwards.
    ASSERT_EQ(d.next(), Decoder::Kind::map);
    ASSERT_TRUE(d.mapHeader(size));
    EXPECT_EQ(size, 3u);
    std::string key;
    std::string text;
    // The key and its value are two reads, and && keeps them in order and stops at the first
    // failure.
    ASSERT_TRUE(d.text(key) && d.text(text));
    EXPECT_EQ(text, "Grüße");
    Value n;
    ASSERT_TRUE(d.text(key) && d.next() == Decoder::Kind::integer && d.value(n));
    EXPECT_EQ(n, Value(std::int64_t{1} << 40));
    // Passes over the whole nested value without building it, which must leave the position
    // exactly at the end.
    ASSERT_TRUE(d.text(key) && d.skip());
    EXPECT_TRUE(d.atEnd());

    // A read of the wrong kind fails, and so does every read after it.
    Decoder wrong(bytes, 0);
    EXPECT_FALSE(wrong.listHeader(size));
    EXPECT_TRUE(wrong.failed());
    // This read would have been right for these bytes, but the earlier failure sticks, so a caller
    // may check once after several reads.
    EXPECT_FALSE(wrong.mapHeader(size));
    EXPECT_EQ(wrong.next(), Decoder::Kind::unknown);
    // The last value is a double of eight bytes, so dropping three cuts it in the middle. Skipping
    // has to notice that although it builds nothing.
    const Bytes cut(bytes.begin(), bytes.end() - 3);
    Decoder truncated(cut, 0);
    EXPECT_FALSE(truncated.skip());
}

// Covers the three kinds of reply, success, error and not implemented, and reading a call's name
// on its own.
TEST(EngineMethodCodec, CallsAndEnvelopesRoundTrip)
{
    auto call = decodeMethodCall(encodeMethodCall({"scan", Value(Map{{"path", "/tmp"}})}));
    ASSERT_TRUE(std::holds_alternative<MethodCall>(call));
    EXPECT_EQ(std::get<MethodCall>(call).method, "scan");
    EXPECT_EQ(std::get<MethodCall>(call).arguments, Value(Map{{"path", "/tmp"}}));

    MethodResult ok = decodeEnvelope(encodeSuccessEnvelope(Value(List{1, 2})));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value(), Value(List{1, 2}));
    // For a value that is already encoded: wrapping its bytes gives the same envelope as encoding
    // the value itself.
    EXPECT_EQ(encodedSuccessEnvelope(encode(Value(List{1, 2}))), encodeSuccessEnvelope(Value(List{1, 2})));

    MethodResult failed = decodeEnvelope(encodeErrorEnvelope({"access", "The system denied access.", Value(3)}));
    ASSERT_TRUE(failed.isError());
    EXPECT_EQ(failed.error().code, "access");
    EXPECT_EQ(failed.error().message, "The system denied access.");
    EXPECT_EQ(failed.error().details, Value(3));

    // An empty reply means that nobody implements the method, which is different from an error.
    EXPECT_TRUE(decodeEnvelope({}).isNotImplemented());

    // The name alone, read before the arguments are decoded.
    EXPECT_EQ(methodNameOf(encodeMethodCall({"librarySave", Value(List{1, 2, 3})})), "librarySave");
    EXPECT_EQ(methodNameOf(encodeMethodCall({"libraryLoad", Value()})), "libraryLoad");
    // A first value that is not text gives no name, and neither does empty input.
    EXPECT_EQ(methodNameOf(encode(Value(7))), std::nullopt);
    EXPECT_EQ(methodNameOf({}), std::nullopt);
}

// Input that is valid for the codec can still be a wrong call or reply, so the envelope layer has
// to check types and counts itself.
TEST(EngineMethodCodec, MalformedCallsAndRepliesAreRefused)
{
    // A call is two values, name and arguments, so a name alone is refused; a call without
    // arguments still carries a null.
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeMethodCall(encode(Value("only a name")))));
    Bytes numericName = encode(Value(7));
    // Appends a second value, so the call is complete and only the type of its name is wrong.
    encodeTo(numericName, Value());
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeMethodCall(numericName)));

    // The leading 1 marks an error reply, which must be followed by code, message and details.
    // Here all three are present, but the code is a number.
    Bytes errorWithNumericCode{1};
    encodeTo(errorWithNumericCode, Value(1));
    encodeTo(errorWithNumericCode, Value("m"));
    encodeTo(errorWithNumericCode, Value());
    // {0, 0, 0} is a success holding null with one byte left over, and {1, 7, 1, 'c'} is an error
    // that ends after its code "c".
    const std::vector<std::pair<const char*, Bytes>> replies = {
        {"unknown envelope", {2, 0}},
        {"success without value", {0}},
        {"success with trailing bytes", {0, 0, 0}},
        {"error missing parts", {1, 7, 1, 'c'}},
        {"error code not text", errorWithNumericCode},
    };
    for (const auto& [name, bytes] : replies) {
        MethodResult r = decodeEnvelope(bytes);
        ASSERT_TRUE(r.isError()) << name;
        // A broken reply arrives as an ordinary error result with a code of its own, so callers
        // need no separate path for it.
        EXPECT_EQ(r.error().code, "decode") << name;
    }
}
