// What the contacts screen lists: avatar initials by grapheme, search text,
// sorting and group headers.
#include <gtest/gtest.h>

#include "app/features/contacts/presentation/ContactRows.h"

using namespace bn;

namespace {

// Leading blanks are skipped before the first grapheme is taken, so a name made of blanks alone
// gives an empty initial rather than a space.
TEST(ContactRowsTest, InitialIsTheFirstGraphemeUpperCased)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  ada", "A"},
        {"e\u0301mile", "E\u0301"},                              // e + combining acute stays one character
        {"\U0001F1E8\U0001F1ED Swiss", "\U0001F1E8\U0001F1ED"},  // a flag: two code points, one grapheme
        {"\u00dfa", "SS"},                                       // upper case may grow
        {" \t", ""},
        {"", ""},
    };
    for (const auto& [name, initial] : cases)
        EXPECT_EQ(contactInitial(QString::fromUtf8(name)), QString::fromUtf8(initial)) << name;
}

TEST(ContactRowsTest, SearchUsesTheRawNameAndTheJoinedDetails)
{
    // The name is empty, so the list titles this contact "No name". That text exists for display
    // only, which is why searching for it must not find the record.
    const ContactRecord noName{"1", "", {"+41 44"}, {"A@B.io"}};
    EXPECT_TRUE(contactMatches(noName, ""));
    EXPECT_TRUE(contactMatches(noName, " "));
    EXPECT_TRUE(contactMatches(noName, "44 a@b"));  // phones and e-mails are joined by one space
    EXPECT_FALSE(contactMatches(noName, "No name"));
}

TEST(ContactRowsTest, ListsSortByLowerCasedDisplayName_GroupsKeepTheirOrder)
{
    // Contacts 1 and 3 share a phone number and form the one group. Al has no details and contact
    // 3 has no name, so these two are the incomplete ones.
    const auto state = ContactsState::make(
        "full",
        {{"1", "bob", {"1234567"}, {}}, {"2", "Al", {}, {}}, {"3", "", {"1234567"}, {}}, {"4", "Zed", {}, {"z@z.io"}}},
        false, std::nullopt);
    auto titles = [&](ContactFilter filter, const char* query) {
        QStringList out;
        for (const auto& row : contactRows(state, filter, QString::fromUtf8(query)))
            out.append(row.title);
        return out;
    };
    EXPECT_EQ(titles(ContactFilter::All, ""), (QStringList{"Al", "bob", "No name", "Zed"}));
    EXPECT_EQ(titles(ContactFilter::Incomplete, ""), (QStringList{"Al", "No name"}));
    EXPECT_EQ(titles(ContactFilter::Duplicates, ""), (QStringList{"Shared details · 2 contacts", "bob", "No name"}));
    // The query removes members that do not match, but the header still counts the whole group:
    // "BOB" leaves one row under "2 contacts".
    EXPECT_EQ(titles(ContactFilter::Duplicates, "BOB"), (QStringList{"Shared details · 2 contacts", "bob"}));
    EXPECT_EQ(titles(ContactFilter::Duplicates, "zed"), QStringList());
    // The label counts the contacts inside groups, not the groups: one group of two gives 2.
    EXPECT_EQ(contactFilterLabel(ContactFilter::Duplicates, state), "Duplicates (2)");
    EXPECT_EQ(contactFilterLabel(ContactFilter::All, state), "All (4)");
}

}  // namespace
