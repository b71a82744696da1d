// The simulated phone's address book: reading the contacts file (good,
// broken, too large, wrong shape), the sample book it generates, and the
// merge and delete its contact dialog offers.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/TestFiles.h"
#include "tools/phonesim/src/ContactBookEdits.h"
#include "tools/phonesim/src/ContactsFile.h"
#include "tools/phonesim/src/ContactsFixture.h"

using namespace phonesim;

namespace {

// Keeps the order of the items, so a comparison checks the sequence as well as the membership.
std::vector<std::string> ids(const std::vector<protocol::ContactItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.id);
    return out;
}

TEST(ContactsFile, ReadsTheDocumentedShape)
{
    QString error;
    // The keys "extra" and "note" are unknown to the format and must be skipped without an error.
    // The second item shows that an empty name and an empty phone list are accepted as long as the
    // keys are there.
    const auto book = parseContacts(R"({"access": "limited", "extra": 1, "items": [
        {"id": "1", "name": "Ada", "phones": ["+41 44 123 45 67"], "emails": [], "note": "ignored"},
        {"id": "2", "name": "", "phones": [], "emails": ["a@example.org", "b@example.org"]}]})",
                                    &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->access, "limited");
    const std::vector<protocol::ContactItem> expected{{"1", "Ada", {"+41 44 123 45 67"}, {}},
                                                      {"2", "", {}, {"a@example.org", "b@example.org"}}};
    EXPECT_EQ(book->items, expected);
}

TEST(ContactsFile, RefusesBrokenOrMisshapenTextWithOneSentence)
{
    // Each text is paired with a fragment its error must contain. Items are counted from 1 in the
    // message, so a bad second entry reads "Item 2". A missing list, a null name, a numeric id and
    // a number among the phones each refuse the whole book rather than dropping the one item.
    const struct {
        const char* json;
        const char* says;
    } cases[] = {
        {"", "not valid JSON"},
        {R"({"access": "full", "items": [)", "not valid JSON"},
        {R"([{"id": "1"}])", "must be an object"},
        {R"({"items": []})", "must be an object"},
        {R"({"access": 1, "items": []})", "must be an object"},
        {R"({"access": "full", "items": {}})", "must be an object"},
        {R"({"access": "full", "items": ["1"]})", "Item 1"},
        {R"({"access": "full", "items": [{"id": "1", "name": "A", "phones": []}]})", "Item 1"},
        {R"({"access": "full", "items": [{"id": "1", "name": "A", "phones": [], "emails": []},
                                         {"id": 2, "name": "B", "phones": [], "emails": []}]})",
         "Item 2"},
        {R"({"access": "full", "items": [{"id": "1", "name": null, "phones": [], "emails": []}]})", "Item 1"},
        {R"({"access": "full", "items": [{"id": "1", "name": "A", "phones": [7], "emails": []}]})", "Item 1"},
        {R"({"access": "full", "items": [{"id": "1", "name": "A", "phones": [], "emails": []},
                                         {"id": "1", "name": "B", "phones": [], "emails": []}]})",
         "repeats the id"},
        {R"({"access": "full", "items": [[[[[[]]]]]]})", "nests"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(parseContacts(c.json, &error)) << c.json;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.json << " -> " << error.toStdString();
        // The error has to stay a single line, whatever the broken input looked like.
        EXPECT_FALSE(error.contains(u'\n')) << error.toStdString();
    }
}

TEST(ContactsFile, ReadsAFileWithinTheCapOnly)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    bntest::writeFile(root + "/good.json", R"({"access": "denied", "items": []})");
    // One byte over the cap. Blanks are not valid JSON either, so the expected wording also shows
    // that the size is what gets reported, not a parse error.
    bntest::writeFile(root + "/large.json", std::string(kContactsFileCap + 1, ' '));
    std::filesystem::create_directories(root + "/folder.json");
    // The link leads to the file that reads without trouble below, so its refusal comes from being
    // a link and not from its content.
    std::filesystem::create_symlink(root + "/good.json", root + "/link.json");

    QString error;
    const auto good = readContactsFile(dir.filePath(QStringLiteral("good.json")), &error);
    ASSERT_TRUE(good) << error.toStdString();
    EXPECT_EQ(good->access, "denied");

    // The same error string is reused from case to case, so each refusal has to overwrite the
    // previous text for its own fragment to be found.
    const struct {
        const char* name;
        const char* says;
    } refused[] = {{"large.json", "larger than 8 MB"},
                   {"folder.json", "not a regular file"},
                   {"link.json", "cannot be opened"},
                   {"missing.json", "cannot be opened"}};
    for (const auto& c : refused) {
        EXPECT_FALSE(readContactsFile(dir.filePath(QLatin1String(c.name)), &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << " -> " << error.toStdString();
    }
}

TEST(ContactsFile, TheSampleBookRoundTripsThroughItsFile)
{
    QTemporaryDir dir;
    // The folder "new" does not exist yet, so writing the sample has to create it first.
    const QString path = dir.filePath(QStringLiteral("new/contacts.json"));
    ASSERT_TRUE(writeSampleContacts(path));
    QString error;
    const auto book = readContactsFile(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    // The sample is generated again for the comparison, which holds because sampleContacts gives
    // the same book on every call made here.
    EXPECT_EQ(book->access, sampleContacts().access);
    EXPECT_EQ(book->items, sampleContacts().items);
}

TEST(ContactBookEdits, MatchesMergesAndDeletes)
{
    // Contacts 1 and 2 share a number written with "+41" and with "0041"; 2 and 3 share an address
    // that differs in case and a trailing blank. Contact 4 has a phone entry without digits, which
    // must not match anything.
    ContactBook book{"full",
                     {{"1", " ", {"+41 44 123 45 67"}, {}},
                      {"2", "Ada L.", {"0041 44 123 45 67", "+1 202 555 0199"}, {"Ada@Example.org "}},
                      {"3", "Bea", {}, {"ada@example.org"}},
                      {"4", "Cy", {"n/a"}, {}}}};
    // Matching is direct, not chained: 1 finds 2 by number, but not 3, which is linked to 2 alone
    // by address. An unknown id gives an empty list.
    EXPECT_EQ(ids(matchingContacts(book, "1")), std::vector<std::string>{"2"});
    EXPECT_EQ(ids(matchingContacts(book, "2")), (std::vector<std::string>{"1", "3"}));
    EXPECT_TRUE(matchingContacts(book, "4").empty());
    EXPECT_TRUE(matchingContacts(book, "9").empty());

    // Refused merges change nothing.
    const ContactBook before = book;
    // An unknown target, an unknown id among the sources and a contact merged into itself are each
    // refused. In the second call "2" is valid, yet it must not be merged before "9" is found
    // missing.
    EXPECT_FALSE(mergeContacts(book, "9", {"2"}));
    EXPECT_FALSE(mergeContacts(book, "1", {"2", "9"}));
    EXPECT_FALSE(mergeContacts(book, "1", {"1"}));
    EXPECT_EQ(book.items, before.items);

    ASSERT_TRUE(mergeContacts(book, "1", {"2", "3"}));
    ASSERT_EQ(book.items.size(), 2u);
    // The target keeps its id and its place. Its name is blank, so it takes "Ada L." from contact
    // 2. Its own number comes first, and "0041 44 123 45 67" is dropped as a repeat of it.
    const protocol::ContactItem merged{"1", "Ada L.", {"+41 44 123 45 67", "+1 202 555 0199"}, {"Ada@Example.org "}};
    EXPECT_EQ(book.items[0], merged);  // the same number and address once, in the first spelling
    EXPECT_EQ(book.items[1].id, "4");

    EXPECT_TRUE(deleteContact(book, "4"));
    // The second delete finds no such id and reports false.
    EXPECT_FALSE(deleteContact(book, "4"));
    EXPECT_EQ(ids(book.items), std::vector<std::string>{"1"});
}

}  // namespace
