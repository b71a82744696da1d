// UTF-8 checks: the whole-text check and the sequence decoder agree.
#include <gtest/gtest.h>

#include "base/Utf8.h"

namespace {

// The decoder walked over the whole text.
bool decodesWhole(std::string_view text)
{
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = bn::decodeUtf8Sequence(text.substr(i), cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

TEST(Utf8, RefusesTruncatedOverlongSurrogateAndTooLarge)
{
    EXPECT_TRUE(bn::isValidUtf8("plain/\xc3\xa9/\xf0\x9f\x99\x82"));
    for (const char* bad : {"\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(bn::isValidUtf8(bad)) << bad;
}

TEST(Utf8, CheckAndDecoderAgree)
{
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"ascii", true},
        {"\xc2\x80", true},           // lowest two-byte
        {"\xef\xbf\xbf", true},       // U+FFFF
        {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
        {"\xe0\x80\xaf", false},      // overlong three-byte
        {"\xf0\x80\x80\xaf", false},  // overlong four-byte
        {"\xed\xbf\xbf", false},      // surrogate
        {"\x80", false},              // stray continuation
        {"\xe2\x82", false},          // cut short
        {"a\xff", false},
        {std::string_view("a\0b", 3), true},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(bn::isValidUtf8(text), valid) << testing::PrintToString(std::string(text));
        EXPECT_EQ(decodesWhole(text), valid) << testing::PrintToString(std::string(text));
    }
    char32_t cp = 0;
    EXPECT_EQ(bn::decodeUtf8Sequence("\xf0\x9f\x99\x82!", cp), 4u);
    EXPECT_EQ(cp, U'\U0001F642');
}

}  // namespace
