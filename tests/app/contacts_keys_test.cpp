// The keys contacts are grouped by: phone normalisation and e-mail keys.
#include <gtest/gtest.h>

#include "app/features/contacts/domain/ContactKeys.h"

using namespace bn;

namespace {

struct KeyCase {
    const char* input;
    const char* key;  // nullptr: no key
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

std::optional<QString> expected(const KeyCase& c)
{
    return c.key ? std::optional<QString>(QString::fromUtf8(c.key)) : std::nullopt;
}

class PhoneKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PhoneKeyTest, Normalizes)
{
    EXPECT_EQ(normalizedPhone(QString::fromUtf8(GetParam().input)), expected(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhoneKeyTest,
    ::testing::Values(
        // International forms: "+" and "00" agree, the national form does not.
        KeyCase{"+41 44 123 45 67", "phone:41441234567"}, KeyCase{"0041 44 123 45 67", "phone:41441234567"},
        KeyCase{"044 123 45 67", "phone:0441234567"},
        // Extensions in every spelling, any case, spaces around the digits.
        KeyCase{"555 123 4567 ext. 89", "phone:5551234567:89"}, KeyCase{"(555) 123-4567 x89", "phone:5551234567:89"},
        KeyCase{"555 123 4567 EXT89", "phone:5551234567:89"}, KeyCase{"555 123 4567#89  ", "phone:5551234567:89"},
        KeyCase{"555 123 4567 X 89", "phone:5551234567:89"}, KeyCase{"555 123 4567", "phone:5551234567"},
        // The extension is only taken at the end.
        KeyCase{"x12 555 123 4567", "phone:125551234567"},
        // 7 and 15 digits give keys; 6 and 16 do not (counted after "00").
        KeyCase{"123 4567", "phone:1234567"}, KeyCase{"123456", nullptr},
        KeyCase{"123456789012345", "phone:123456789012345"}, KeyCase{"1234567890123456", nullptr},
        KeyCase{"00123456", nullptr}, KeyCase{"00 1234567", "phone:1234567"},
        // Only ASCII digits count: Arabic-Indic and full-width digits are dropped.
        KeyCase{"\u0665\u0665\u0665 1234567", "phone:1234567"},
        KeyCase{"\uff15\uff15\uff15\uff15\uff15\uff15\uff15", nullptr},
        // A non-breaking space before the extension digits still separates them.
        KeyCase{"555 123 4567 ext.\u00a089", "phone:5551234567:89"},
        // A too short number with an extension gives no key at all.
        KeyCase{"12345 x 678", nullptr}, KeyCase{"", nullptr}, KeyCase{"call me", nullptr}));

class EmailKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EmailKeyTest, Normalizes) { EXPECT_EQ(emailKey(QString::fromUtf8(GetParam().input)), expected(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Table, EmailKeyTest,
                         ::testing::Values(KeyCase{"  Ada@Example.ORG \t", "email:ada@example.org"},
                                           KeyCase{"a@b.c", "email:a@b.c"}, KeyCase{"ada@example", nullptr},
                                           KeyCase{"ada lovelace@example.org", nullptr},
                                           KeyCase{"ada@@example.org", nullptr}, KeyCase{"@example.org", nullptr},
                                           KeyCase{"ada@example.org\nbob@example.org", nullptr},
                                           KeyCase{"ada\u00a0x@example.org", nullptr}, KeyCase{"", nullptr}));

}  // namespace
