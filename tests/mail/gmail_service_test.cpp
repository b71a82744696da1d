// The Gmail service against the loopback server: the exact requests (paths,
// ordered parameters, encoded values and ids, the bearer header, an empty
// POST), the list and move algorithms, and the faults (bad replies, 401, 403,
// 404, 5xx, a stall, a redirect to another host, a huge reply).
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/features/mail/data/GmailRequests.h"
#include "app/features/mail/data/GmailRestApi.h"
#include "tests/mail/mail_fakes.h"
#include "tests/support/FakeGmailServer.h"
#include "tests/support/TestSupport.h"

using namespace bn;
using bntest::FakeMail;
using bntest::HttpReply;

namespace {

// Runs the event loop until the future is ready. If the time runs out, the expectation has already
// failed the test; the Io error just gives the caller a Result to look at, so it cannot make a
// test that expects Io pass.
template <class T>
Result<T> await(const Future<T>& future)
{
    EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }, 10000));
    return future.isReady() ? *future.result() : Result<T>(Error::io(QStringLiteral("never answered")));
}

QStringList ids(const MailPage& page)
{
    QStringList list;
    for (const auto& message : page.messages)
        list.append(message.id);
    return list;
}

// Each list or move builds its own service against the loopback server, so a test arranges the
// mailbox, tokens and options first and then makes the call.
class GmailServiceTest : public ::testing::Test {
protected:
    bntest::FakeGmailServer gmail;
    std::shared_ptr<bntest::FakeAuthorization> authorization = std::make_shared<bntest::FakeAuthorization>();
    // Has to stay below gmail: members are initialized in the order they are declared, and the
    // base address comes from the running server.
    GmailTransportOptions options{.base = gmail.base()};

    // Reads the authorization and options at the moment of the call, which is why a test can still
    // change them in its body.
    std::unique_ptr<GmailRestApi> api() { return std::make_unique<GmailRestApi>(authorization, options); }
    Result<MailPage> list(const QString& search = {}, std::optional<QString> token = std::nullopt)
    {
        // Held in a local so that the service outlives the request that await is waiting for.
        auto service = api();
        return await(service->list(MailFilter::Large, token, search));
    }
    void addMail(const QString& id, QStringList labels = {QStringLiteral("INBOX")})
    {
        gmail.add(FakeMail{id, QStringLiteral("Subject ") + id, QStringLiteral("ada@example.com"), 11'000'000, labels});
    }
};

TEST_F(GmailServiceTest, ListSendsTheOrderedQueryWithTheTokenOnlyInTheHeader)
{
    addMail(QStringLiteral("m1"));
    ASSERT_TRUE(list(QStringLiteral("  invoice  "), QStringLiteral("p2")));

    const auto requests = gmail.requestsTo(QStringLiteral("/messages"));
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, QStringLiteral("/gmail/v1/users/me/messages"));
    // Comparing the whole list checks the order and also that no parameter is added or doubled.
    // The page token comes last, and is left out when there is none.
    EXPECT_EQ(request.paramNames(), (QStringList{"maxResults", "q", "fields", "pageToken"}));
    EXPECT_EQ(request.param("maxResults"), QStringLiteral("30"));
    // The filter's condition comes first, then the exclusions, then the search without its outer
    // blanks: "  invoice  " arrives as "invoice".
    EXPECT_EQ(request.param("q"), QStringLiteral("larger:10M -in:trash -in:spam -is:starred -in:drafts invoice"));
    EXPECT_EQ(request.param("fields"), QStringLiteral("messages/id,nextPageToken"));
    EXPECT_EQ(request.param("pageToken"), QStringLiteral("p2"));
    // Goes over all the requests sent, not just the list request, since a token in a URL can end
    // up in logs that never record headers.
    for (const auto& sent : gmail.server.requests()) {
        EXPECT_EQ(sent.headers.value("authorization"), "Bearer token-1");
        EXPECT_FALSE(sent.target.contains("token-1"));
    }
}

TEST_F(GmailServiceTest, TheSearchStaysOneValueWhateverItHolds)
{
    // The last blank is sent even when no search follows, so a blank search gives a query ending
    // in "-in:drafts ".
    const QString exclusions = QStringLiteral(" -in:trash -in:spam -is:starred -in:drafts ");
    // The expected values are what the server sees after decoding. Unencoded, "a&maxResults=500"
    // would add a second parameter, "#2" would be cut off as a fragment, the plus signs could turn
    // into blanks and "%41" would arrive as "A".
    const std::vector<std::pair<QString, QString>> cases{
        {QString(), QString()},
        {QStringLiteral("  "), QString()},
        {QStringLiteral("a&maxResults=500"), QStringLiteral("a&maxResults=500")},
        {QStringLiteral("bill #2"), QStringLiteral("bill #2")},
        {QStringLiteral("x=y"), QStringLiteral("x=y")},
        {QStringLiteral("c++ notes"), QStringLiteral("c++ notes")},
        {QStringLiteral("Rechnung Gr\u00fc\u00dfe \u65e5\u672c"),
         QStringLiteral("Rechnung Gr\u00fc\u00dfe \u65e5\u672c")},
        {QStringLiteral("%41 %2F"), QStringLiteral("%41 %2F")},
    };
    auto service = api();
    for (const auto& [search, expected] : cases) {
        // Empties the log so that the first entry belongs to this case. The mailbox is empty, so
        // no metadata reads follow and one request is the full count.
        gmail.server.clearRequests();
        ASSERT_TRUE(await(service->list(MailFilter::Old, std::nullopt, search))) << search.toStdString();
        ASSERT_EQ(gmail.server.requests().size(), 1u);
        const auto& request = gmail.server.requests()[0];
        EXPECT_EQ(request.paramNames(), (QStringList{"maxResults", "q", "fields"})) << search.toStdString();
        EXPECT_EQ(request.param("q"), QStringLiteral("older_than:1y") + exclusions + expected) << search.toStdString();
    }
}

TEST_F(GmailServiceTest, MetadataIsReadOncePerIdWithTheIdEncodedAsOneSegment)
{
    // Left as it is, the slash would add a path segment and the question mark would start the
    // query, so the request would ask for another resource.
    addMail(QStringLiteral("a/b?c"));
    addMail(QStringLiteral("m2"));
    // The first id is listed again at the end; the result keeps its first place and drops the
    // repeat.
    gmail.pages = {{QString(), {QStringLiteral("a/b?c"), QStringLiteral("m2"), QStringLiteral("a/b?c")}, QString()}};

    const auto page = list();
    ASSERT_TRUE(page);
    EXPECT_EQ(ids(*page), (QStringList{"a/b?c", "m2"}));

    const auto& requests = gmail.server.requests();
    // One list request and two metadata reads; a third read would mean that the repeated id was
    // fetched again.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[1].target.startsWith("/gmail/v1/users/me/messages/a%2Fb%3Fc?"))
        << requests[1].target.toStdString();
    EXPECT_EQ(requests[1].paramNames(),
              (QStringList{"format", "metadataHeaders", "metadataHeaders", "metadataHeaders", "fields"}));
    QStringList headers;
    // The parameter is repeated, once per header, so looking up a single value is not enough and
    // the values are gathered in the order sent.
    for (const auto& [name, value] : requests[1].params) {
        if (name == QLatin1String("metadataHeaders"))
            headers.append(value);
    }
    EXPECT_EQ(headers, (QStringList{"Subject", "From", "Date"}));
    EXPECT_EQ(requests[1].param("format"), QStringLiteral("metadata"));
    EXPECT_EQ(requests[1].param("fields"), QStringLiteral("id,labelIds,sizeEstimate,internalDate,payload/headers"));
}

TEST_F(GmailServiceTest, ListDropsProtectedTrashedAndDeletedMailAndKeepsTheNextToken)
{
    addMail(QStringLiteral("keep1"));
    addMail(QStringLiteral("starred"), {"INBOX", "STARRED"});
    addMail(QStringLiteral("draft"), {"DRAFT"});
    addMail(QStringLiteral("spam"), {"SPAM"});
    addMail(QStringLiteral("trash"), {"TRASH"});
    addMail(QStringLiteral("keep2"), {});
    // "gone" is listed but was not added to the mailbox, so its metadata read finds nothing; it is
    // skipped and the list still succeeds. "keep2" has no labels and stays, which shows that mail
    // is dropped for the labels it has, not for lacking INBOX.
    gmail.pages = {{QString(), {"keep1", "starred", "gone", "draft", "spam", "trash", "keep2"}, QStringLiteral("p2")}};

    const auto page = list();
    ASSERT_TRUE(page);
    EXPECT_EQ(ids(*page), (QStringList{"keep1", "keep2"}));
    EXPECT_EQ(page->nextPageToken, QStringLiteral("p2"));
}

TEST_F(GmailServiceTest, APageWithoutMessagesIsEmptyButKeepsItsToken)
{
    // A reply without "messages" is an empty page, whereas one where it has the wrong type is an
    // error, as the faults test below shows. The token must survive, because later pages may still
    // hold mail.
    gmail.script(gmail.kPrefix + "messages", HttpReply::json(200, R"({"nextPageToken":"p9"})"));
    auto page = list();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->messages.empty());
    EXPECT_EQ(page->nextPageToken, QStringLiteral("p9"));

    gmail.script(gmail.kPrefix + "messages", HttpReply::json(200, R"({})"));
    page = list();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->nextPageToken.has_value());
}

TEST_F(GmailServiceTest, MetadataIsReadFiveAtATimeInBatches)
{
    QStringList listed;
    // Twelve messages need three batches, of 5, 5 and 2, so the limit is met by full batches and
    // by a rest.
    for (int i = 0; i < 12; ++i) {
        addMail(QStringLiteral("m%1").arg(i));
        listed.append(QStringLiteral("m%1").arg(i));
    }
    // Holds the replies back long enough for the reads of a batch to overlap. Without the delay an
    // early read could finish before a later one arrived, and the highest count would fall below
    // 5.
    gmail.metadataDelayMs = 40;
    const auto page = list();
    ASSERT_TRUE(page);
    // The page follows the order of the listing, whichever read of a batch finishes first.
    EXPECT_EQ(ids(*page), listed);
    EXPECT_EQ(gmail.server.maxConcurrent(), 5);
}

TEST_F(GmailServiceTest, AFailedMetadataReadOtherThan404FailsTheList)
{
    addMail(QStringLiteral("m1"));
    addMail(QStringLiteral("m2"));
    // The first message can still be read, yet no partial page is returned: leaving out the second
    // would make it look deleted, which is what a 404 stands for.
    gmail.always(gmail.kPrefix + "messages/m2", HttpReply::json(500, R"({"error":{}})"));
    const auto page = list();
    ASSERT_FALSE(page);
    EXPECT_TRUE(isGmailFailure(page.error()));
    EXPECT_EQ(gmailFailureStatus(page.error()), 500);
}

// The last two fields are independent: a refused access has a sentence but no status, while an
// error that is no Gmail failure has neither.
struct ReplyCase {
    const char* name;
    HttpReply reply;
    QString message;            // the Gmail failure's sentence; empty: another error
    std::optional<int> status;  // of the Gmail failure
};

TEST_F(GmailServiceTest, FaultsOfTheListRequestGiveTheirFailures)
{
    // A 200 whose body cannot be used is no Gmail failure. A 403 gets the access sentence, and the
    // other statuses get the try-again sentence along with their number. The huge reply is
    // well-formed JSON of a little over 5 MiB without "messages", which at a normal size would
    // pass as an empty page, so its size is what gets it refused.
    const std::vector<ReplyCase> cases{
        {"malformed JSON", HttpReply::json(200, "{\"messages\": ["), {}, {}},
        {"not an object", HttpReply::json(200, "[1, 2]"), {}, {}},
        {"messages of the wrong type", HttpReply::json(200, R"({"messages": "m1"})"), {}, {}},
        {"403", HttpReply::json(403, R"({"error":{"message":"secret detail"}})"), gmail_text::accessExpired, {}},
        {"404", HttpReply::json(404, R"({"error":{}})"), gmail_text::tryAgain, 404},
        {"500", HttpReply::json(500, R"({"error":{}})"), gmail_text::tryAgain, 500},
        {"503", HttpReply::json(503, "<html>busy</html>"), gmail_text::tryAgain, 503},
        {"huge", HttpReply::json(200, "{\"x\":\"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}"), {}, {}},
    };
    for (const auto& c : cases) {
        gmail.script(gmail.kPrefix + "messages", c.reply);
        const auto page = list();
        ASSERT_FALSE(page) << c.name;
        // Holds in both directions: a case without a sentence must not be reported as a Gmail
        // failure.
        EXPECT_EQ(isGmailFailure(page.error()), !c.message.isEmpty()) << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(page.error().message, c.message) << c.name;
        EXPECT_EQ(gmailFailureStatus(page.error()), c.status) << c.name;
        // The server's own wording must not reach the message that is shown to the user.
        EXPECT_FALSE(page.error().message.contains("secret detail")) << c.name;
    }
}

TEST_F(GmailServiceTest, A401IsRetriedOnceWithAFreshToken)
{
    addMail(QStringLiteral("m1"));
    // The tokens are given out in this order, and the server accepts the second.
    authorization->tokens = {QStringLiteral("stale"), QStringLiteral("token-1")};
    const auto page = list();
    ASSERT_TRUE(page);
    EXPECT_EQ(ids(*page), QStringList{"m1"});
    // The refused token has to be invalidated before another is asked for, or a cached copy of it
    // could come back.
    EXPECT_EQ(authorization->invalidated, std::vector<QString>{QStringLiteral("stale")});
    EXPECT_EQ(gmail.requestsTo(QStringLiteral("/messages")).size(), 2u);
}

TEST_F(GmailServiceTest, TwoRefusedTokensFailWithTheAccessSentence)
{
    // Both tokens are refused. The second refusal ends the call: two requests, one invalidation
    // and no third try, so bad tokens cannot cause an endless loop.
    authorization->tokens = {QStringLiteral("stale"), QStringLiteral("also-stale")};
    const auto page = list();
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message, gmail_text::accessExpired);
    EXPECT_FALSE(gmailFailureStatus(page.error()).has_value());
    EXPECT_EQ(gmail.server.requests().size(), 2u);
    EXPECT_EQ(authorization->invalidated.size(), 1u);
}

TEST_F(GmailServiceTest, NoTokenSendsNothing)
{
    // The authorization's own error is passed on unchanged, and the token is asked for before
    // anything goes out.
    authorization->tokens.clear();
    const auto page = list();
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message, gmail_text::reconnect);
    EXPECT_TRUE(gmail.server.requests().empty());
}

TEST_F(GmailServiceTest, AStalledServerEndsAtTheDeadline)
{
    // Must be set before list(), which builds the service from the options. It is far shorter than
    // the wait in await, so the service itself has to end the request.
    options.deadline = std::chrono::milliseconds(300);
    gmail.script(gmail.kPrefix + "messages", HttpReply::stalled());
    const auto page = list();
    ASSERT_FALSE(page);
    // A timeout says nothing about Gmail's answer, so it is a plain Io error, which the controller
    // turns into its "unreachable" sentence.
    EXPECT_FALSE(isGmailFailure(page.error()));
    EXPECT_EQ(page.error().kind, ErrorKind::Io);
}

TEST_F(GmailServiceTest, ARedirectIsNotFollowedAndTheTokenStaysHome)
{
    // A second server on another port plays the foreign host; following the redirect would show up
    // in its log.
    bntest::LoopbackHttpServer elsewhere;
    gmail.script(gmail.kPrefix + "messages", HttpReply::redirect(elsewhere.url("/steal")));
    const auto page = list();
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message, gmail_text::tryAgain);
    // The redirect is treated like any other unexpected status and keeps its number.
    EXPECT_EQ(gmailFailureStatus(page.error()), 302);
    // Gives a request that was already on its way time to arrive; without this the empty log could
    // just mean that the check came too early.
    bntest::drainEvents();
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(GmailServiceTest, OnlyHttpsOrALoopbackAddressIsUsed)
{
    // Plain http would send the bearer token unencrypted, so it is accepted just for a loopback
    // address, where nothing leaves the machine. The last case shows that loopback does not excuse
    // another scheme.
    EXPECT_TRUE(isAllowedGmailBase(gmailProductionBase()));
    EXPECT_TRUE(isAllowedGmailBase(QUrl("http://127.0.0.1:8080/gmail/v1/users/me/")));
    EXPECT_FALSE(isAllowedGmailBase(QUrl("http://gmail.googleapis.com/gmail/v1/users/me/")));
    EXPECT_FALSE(isAllowedGmailBase(QUrl("ftp://127.0.0.1/gmail/")));

    // The same rule is applied by the service itself, so a wrong base ends in an error even when
    // nobody asked the helper first.
    options.base = QUrl(QStringLiteral("http://example.com/gmail/v1/users/me/"));
    const auto page = list();
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().kind, ErrorKind::Argument);
}

// Moves.

class GmailMoveTest : public GmailServiceTest {
protected:
    // The message as listed now.
    MailMessage listed(const QString& id)
    {
        // Fixes the page to this one id, so the helper works with several messages in the mailbox.
        // The page and the request log are cleared afterwards, and what a test then finds in the
        // log comes from the move.
        gmail.pages = {{QString(), {id}, QString()}};
        auto page = list();
        EXPECT_TRUE(page && page->messages.size() == 1);
        gmail.pages.clear();
        gmail.server.clearRequests();
        return page->messages.at(0);
    }
    Result<MailOutcome> move(const std::vector<MailMessage>& messages, bool undo = false)
    {
        auto service = api();
        return await(service->move(messages, undo));
    }
};

TEST_F(GmailMoveTest, AMoveReadsAgainThenPostsAnEmptyBody)
{
    addMail(QStringLiteral("a/b"));
    const MailMessage message = listed(QStringLiteral("a/b"));

    const auto outcome = move({message});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->moved, std::vector<MailMessage>{message});
    EXPECT_EQ(outcome->unchanged, 0);
    EXPECT_EQ(outcome->unconfirmed, 0);

    const auto& requests = gmail.server.requests();
    // The GET reads the message again and is compared with the listing; the POST follows when
    // nothing relevant has changed.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/gmail/v1/users/me/messages/a%2Fb/trash");
    // The length is stated even for an empty body, because servers may refuse a POST without one.
    EXPECT_EQ(requests[1].headers.value("content-length"), "0");
    EXPECT_TRUE(requests[1].body.isEmpty());
    EXPECT_EQ(requests[1].headers.value("authorization"), "Bearer token-1");
    EXPECT_TRUE(gmail.find("a/b")->labels.contains("TRASH"));

    // The message passed in still has the labels it was listed with, without TRASH. Undo goes by
    // the labels it reads again, so the old copy is good enough.
    const auto back = move({message}, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->moved.size(), 1u);
    EXPECT_EQ(gmail.server.requests().back().target, "/gmail/v1/users/me/messages/a%2Fb/untrash");
    EXPECT_FALSE(gmail.find("a/b")->labels.contains("TRASH"));
}

TEST_F(GmailMoveTest, WhatChangedSinceListingIsLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(FakeMail&)> change;
    };
    // Each change touches something the new read checks: a protecting label, a part of the
    // fingerprint, the Trash label or the id itself. One millisecond is enough for the date.
    // Renaming the id makes the read of "m1" find nothing, which counts as unchanged and not as a
    // failure.
    const std::vector<Case> cases{
        {"starred since", [](FakeMail& m) { m.labels.append("STARRED"); }},
        {"subject changed", [](FakeMail& m) { m.subject = "Other"; }},
        {"sender changed", [](FakeMail& m) { m.from = "eve@example.com"; }},
        {"date changed", [](FakeMail& m) { m.dateMs += 1; }},
        {"already in the Trash", [](FakeMail& m) { m.labels.append("TRASH"); }},
        {"deleted", [](FakeMail& m) { m.id = "renamed"; }},
    };
    for (const auto& c : cases) {
        // Removes the altered message of the case before, so the listing and the change both work
        // on a new "m1".
        gmail.mailbox.clear();
        addMail(QStringLiteral("m1"));
        const MailMessage message = listed(QStringLiteral("m1"));
        c.change(*gmail.find("m1"));
        const auto outcome = move({message});
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_TRUE(outcome->moved.empty()) << c.name;
        EXPECT_EQ(outcome->unchanged, 1) << c.name;
        EXPECT_TRUE(gmail.requestsTo("/trash").empty()) << c.name;
    }
}

TEST_F(GmailMoveTest, AnUnconfirmedMoveIsCountedAndTheOthersGoOn)
{
    // A 200 alone does not confirm a move: the reply must name the same id and list TRASH among
    // its labels. A 500 or an unreadable reply is counted here too, since the message may have
    // been moved before the answer went wrong.
    const std::vector<std::pair<const char*, HttpReply>> replies{
        {"no labelIds", HttpReply::json(200, R"({"id":"m1"})")},
        {"TRASH missing", HttpReply::json(200, R"({"id":"m1","labelIds":["INBOX"]})")},
        {"another id", HttpReply::json(200, R"({"id":"m9","labelIds":["TRASH"]})")},
        {"500", HttpReply::json(500, R"({"error":{}})")},
        {"malformed", HttpReply::json(200, "{")},
    };
    for (const auto& [name, reply] : replies) {
        gmail.mailbox.clear();
        addMail(QStringLiteral("m1"));
        addMail(QStringLiteral("m2"));
        const MailMessage first = listed(QStringLiteral("m1"));
        const MailMessage second = listed(QStringLiteral("m2"));
        // Just the first message's POST gets the prepared reply; the second is handled by the
        // mailbox as usual, which shows that the loop goes on after a doubtful answer.
        gmail.script(gmail.kPrefix + "messages/m1/trash", reply);
        const auto outcome = move({first, second});
        ASSERT_TRUE(outcome) << name;
        EXPECT_EQ(outcome->moved, std::vector<MailMessage>{second}) << name;
        EXPECT_EQ(outcome->unconfirmed, 1) << name;
        EXPECT_EQ(outcome->unchanged, 0) << name;
    }
}

TEST_F(GmailMoveTest, UndoLeavesMailThatIsNotInTheTrash)
{
    addMail(QStringLiteral("m1"));
    const MailMessage message = listed(QStringLiteral("m1"));
    // The mirror image of the move: undo needs TRASH among the current labels, where a move needs
    // it absent. A message that is already back is counted as unchanged, and no request to restore
    // it is sent.
    const auto outcome = move({message}, true);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->moved.empty());
    EXPECT_EQ(outcome->unchanged, 1);
    EXPECT_TRUE(gmail.requestsTo("/untrash").empty());
}

}  // namespace
