// Duplicate grouping: the union over shared keys, its order and its edges.
#include <gtest/gtest.h>

#include "app/features/contacts/domain/DuplicateContacts.h"

using namespace bn;

namespace {

// The default name is not blank, so a contact built without one still counts as named. Tests on
// display names pass their own.
ContactRecord contact(const char* id, QStringList phones = {}, QStringList emails = {}, const char* name = "N")
{
    return ContactRecord{QString::fromUtf8(id), QString::fromUtf8(name), std::move(phones), std::move(emails)};
}

// The groups as lists of ids.
std::vector<std::vector<QString>> ids(const std::vector<ContactGroup>& groups)
{
    // Reduces groups to ids while keeping the order of groups and members, so a comparison checks
    // the order as well as the membership.
    std::vector<std::vector<QString>> out;
    for (const auto& group : groups) {
        out.emplace_back();
        for (const auto& member : group)
            out.back().push_back(member.id);
    }
    return out;
}

using Ids = std::vector<std::vector<QString>>;

TEST(DuplicateContactsTest, PhoneForms_AndEmailCase_JoinOneGroupInInputOrder)
{
    // A and B share nothing. C comes last and joins them, by its phone to A and by its e-mail to
    // B, whose address differs in case and outer blanks. The contact x stands between them and
    // must stay out.
    const std::vector<ContactRecord> contacts = {
        contact("A", {"+41 44 123 45 67"}),
        contact("B", {}, {"  Ada@Example.ORG "}),
        contact("x", {"999 999 999"}),
        contact("C", {"0041 44 123 45 67"}, {"ada@example.org"}),
    };
    EXPECT_EQ(ids(duplicateContacts(contacts)), (Ids{{"A", "B", "C"}}));
}

TEST(DuplicateContactsTest, ChainsJoin_AndGroupsFollowTheirFirstMember)
{
    // The two groups are interleaved in the input. P comes before A, so the group of P and Q is
    // listed first.
    const std::vector<ContactRecord> contacts = {
        contact("P", {}, {"p@x.io"}), contact("A", {"5551234567"}),
        contact("Q", {}, {"P@X.io"}), contact("B", {"555-123-4567"}, {"b@x.io"}),
        contact("C", {}, {"b@x.io"}),
    };
    // A-B share a phone, B-C an address: one group although A and C share nothing.
    EXPECT_EQ(ids(duplicateContacts(contacts)), (Ids{{"P", "Q"}, {"A", "B", "C"}}));
}

TEST(DuplicateContactsTest, LaterTreeGoesUnderTheEarlierOwnersRoot)
{
    // D links the group {A, B} (owner A) and the group {C, E} (owner C). The
    // members still come in input order, whatever the tree looks like.
    const std::vector<ContactRecord> contacts = {
        contact("C", {"1111111"}),
        contact("A", {"2222222"}),
        contact("E", {"1111111"}),
        contact("B", {"2222222"}),
        contact("D", {"2222222", "1111111"}),
    };
    // D lists A's number first, yet the result starts with C, because C is the earliest member in
    // the input.
    EXPECT_EQ(ids(duplicateContacts(contacts)), (Ids{{"C", "A", "E", "B", "D"}}));
}

TEST(DuplicateContactsTest, EdgesGiveNoGroup)
{
    struct Case {
        const char* what;
        std::vector<ContactRecord> contacts;
        Ids groups;
    };
    // Sharing is decided on normalised keys: "5551234567 x1" carries its extension in the key and
    // so differs from the plain number, and "a@b" gives no key at all. A repeated id joins
    // contacts even without any details, as S and S show, while a contact that matches only itself
    // makes no group.
    const Case cases[] = {
        {"no contacts", {}, {}},
        {"no shared keys", {contact("A", {"1234567"}), contact("B", {"7654321"})}, {}},
        {"six digits share no key", {contact("A", {"123456"}), contact("B", {"123456"})}, {}},
        {"sixteen digits share no key", {contact("A", {"1234567890123456"}), contact("B", {"1234567890123456"})}, {}},
        {"invalid addresses are ignored", {contact("A", {}, {"a@b"}), contact("B", {}, {"a@b"})}, {}},
        {"extension differs", {contact("A", {"5551234567 x1"}), contact("B", {"5551234567"})}, {}},
        {"one contact with the same phone twice", {contact("A", {"1234567", "123-4567"})}, {}},
        {"seven digits do share", {contact("A", {"1234567"}), contact("B", {"123 45 67"})}, {{"A", "B"}}},
        {"the same id twice is one group", {contact("S"), contact("T"), contact("S")}, {{"S", "S"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(duplicateContacts(c.contacts)), c.groups) << c.what;
}

TEST(DuplicateContactsTest, RecordsKeepTheirDetails)
{
    const std::vector<ContactRecord> contacts = {contact("A", {"1234567"}, {}, "Ada"),
                                                 contact("B", {"1234567"}, {"b@x.io"}, " ")};
    // Groups hold complete records, not just ids. The blank name " " must come back as it was, not
    // as its display form.
    const auto groups = duplicateContacts(contacts);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0][0], contacts[0]);
    EXPECT_EQ(groups[0][1], contacts[1]);
}

TEST(ContactRecordTest, DisplayNameAndIncomplete)
{
    struct Case {
        ContactRecord record;
        QString display;
        bool incomplete;
    };
    // A contact is incomplete when its name is blank or when it has neither phone nor e-mail; one
    // of the two details is enough. The display name keeps outer blanks, as in " Ada ", and
    // changes to "No name" only when nothing else is left.
    const Case cases[] = {
        {contact("1", {"1"}, {}, " Ada "), " Ada ", false}, {contact("2", {}, {"a@b.c"}, "Ada"), "Ada", false},
        {contact("3", {}, {}, "Ada"), "Ada", true},         {contact("4", {"1"}, {}, " \t"), "No name", true},
        {contact("5", {"1"}, {}, ""), "No name", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.record.displayName(), c.display) << c.record.id.toStdString();
        EXPECT_EQ(c.record.incomplete(), c.incomplete) << c.record.id.toStdString();
    }
}

}  // namespace
