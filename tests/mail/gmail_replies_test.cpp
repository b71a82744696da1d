// Reading Gmail's metadata and move replies into mail records.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/features/mail/data/GmailReplies.h"

using namespace bn;

namespace {

// Text that does not parse turns into an empty object, so a typo in a case would test the empty
// reply instead of the one it names.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

TEST(GmailRepliesTest, MetadataFieldsTakeTheirDefaultsAndRules)
{
    struct Case {
        const char* name;
        const char* reply;
        QString subject;
        QString from;
        qint64 size;
        qint64 dateMs;
        QStringList labels;
    };
    // Absent and empty differ by field: a missing From gives "Unknown sender" while an empty one
    // stays empty, but a Subject of blanks counts as missing. Blanks around other text stay, as in
    // " Hi ". Fractions are cut, not rounded: 1234.9 becomes 1234. A date that is text but no
    // number falls back to 0 and does not reject the reply.
    const std::vector<Case> cases{
        {"everything absent", R"({"id":"m1"})", "(No subject)", "Unknown sender", 0, 0, {}},
        {"blank subject, empty sender",
         R"({"id":"m1","payload":{"headers":[{"name":"Subject","value":"  "},{"name":"From","value":""}]}})",
         "(No subject)",
         "",
         0,
         0,
         {}},
        {"subject kept untrimmed",
         R"({"id":"m1","payload":{"headers":[{"name":"Subject","value":" Hi "}]}})",
         " Hi ",
         "Unknown sender",
         0,
         0,
         {}},
        {"names without case, last wins",
         R"({"id":"m1","payload":{"headers":[{"name":"SUBJECT","value":"one"},{"name":"subject","value":"two"},{"name":"from","value":"a@b"}]}})",
         "two",
         "a@b",
         0,
         0,
         {}},
        {"size truncated, date as text",
         R"({"id":"m1","sizeEstimate":1234.9,"internalDate":"1704067200000"})",
         "(No subject)",
         "Unknown sender",
         1234,
         1704067200000,
         {}},
        {"date as a number",
         R"({"id":"m1","internalDate":1704067200000.7})",
         "(No subject)",
         "Unknown sender",
         0,
         1704067200000,
         {}},
        {"date that does not parse",
         R"({"id":"m1","internalDate":"soon"})",
         "(No subject)",
         "Unknown sender",
         0,
         0,
         {}},
        {"labels",
         R"({"id":"m1","labelIds":["INBOX","STARRED"]})",
         "(No subject)",
         "Unknown sender",
         0,
         0,
         {"INBOX", "STARRED"}},
    };
    for (const auto& c : cases) {
        const auto message = readMailMessage(json(c.reply), QStringLiteral("m1"));
        // This has to stop the test, because the lines below dereference the message.
        ASSERT_TRUE(message) << c.name;
        EXPECT_EQ(message->subject, c.subject) << c.name;
        EXPECT_EQ(message->from, c.from) << c.name;
        EXPECT_EQ(message->sizeEstimate, c.size) << c.name;
        EXPECT_EQ(message->dateMs, c.dateMs) << c.name;
        EXPECT_EQ(message->labels, c.labels) << c.name;
    }
}

TEST(GmailRepliesTest, FieldsThatDecideAMoveMustHaveTheirType)
{
    // These replies are rejected whole, with no default: the id must be the string asked for, the
    // labels a list of strings, the size a number from 0 up that fits 64 bits (1e300 does not),
    // the payload an object and a header's value a string. If a bad label list were read as no
    // labels, a starred message would look free to move.
    const std::vector<const char*> replies{
        R"({})",
        R"({"id":"other"})",
        R"({"id":7})",
        R"({"id":"m1","labelIds":"STARRED"})",
        R"({"id":"m1","labelIds":[1]})",
        R"({"id":"m1","sizeEstimate":"big"})",
        R"({"id":"m1","sizeEstimate":-5})",
        R"({"id":"m1","sizeEstimate":1e300})",
        R"({"id":"m1","payload":[]})",
        R"({"id":"m1","payload":{"headers":[{"name":"Subject","value":3}]}})",
    };
    for (const char* reply : replies)
        EXPECT_FALSE(readMailMessage(json(reply), QStringLiteral("m1"))) << reply;
}

TEST(GmailRepliesTest, DerivedFlagsAndFingerprint)
{
    MailMessage message;
    message.id = QStringLiteral("m1");
    message.dateMs = 1704067200000;
    message.from = QStringLiteral("Ada <ada@example.com>");
    message.subject = QStringLiteral("Re: a:b");
    // The id, date, sender and subject are joined with colons and nothing is escaped, so the
    // colons inside the subject stay as they are. Labels and size are not part of it, so a label
    // change has to be noticed separately.
    EXPECT_EQ(message.fingerprint(), QStringLiteral("m1:1704067200000:Ada <ada@example.com>:Re: a:b"));
    for (const char* label : {"STARRED", "DRAFT", "SPAM"}) {
        // The list is replaced, not extended, so one such label is shown to be enough.
        message.labels = {QString::fromLatin1(label)};
        EXPECT_TRUE(message.isProtected()) << label;
    }
    // Being in the Trash is not a form of protection, so code that must skip both kinds has to ask
    // both questions.
    message.labels = {QStringLiteral("TRASH"), QStringLiteral("IMPORTANT")};
    EXPECT_FALSE(message.isProtected());
    EXPECT_TRUE(message.inTrash());
}

}  // namespace
