// The mail controller over a fake Gmail API: loading and paging, the move to
// the Trash with its limits, Undo, disconnecting, refusals while busy or
// without an account, and nothing published after disposal.
#include <gtest/gtest.h>

#include "app/features/mail/application/MailController.h"
#include "app/features/mail/application/MailMessages.h"
#include "app/features/mail/domain/SignInError.h"
#include "tests/mail/mail_fakes.h"

using namespace bn;
using bntest::mail;

namespace {

QStringList ids(const std::vector<MailMessage>& messages)
{
    QStringList list;
    for (const auto& message : messages)
        list.append(message.id);
    return list;
}

class MailControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<bntest::FakeGmailApi> api = std::make_shared<bntest::FakeGmailApi>();
    std::shared_ptr<bntest::FakeAuthorization> authorization = std::make_shared<bntest::FakeAuthorization>();
    // Declared after the two fakes because its initializer passes them on.
    std::shared_ptr<MailController> controller =
        std::make_shared<MailController>(api, authorization, QStringLiteral("ada@example.com"));

    const MailState& state() const { return *controller->state(); }
    void answerList(std::vector<MailMessage> messages, std::optional<QString> next = std::nullopt)
    {
        // Answers the latest list request. The controller reacts before complete() returns, so the
        // tests check the state straight away without an event loop.
        api->lists.back().promise.complete(MailPage{std::move(messages), std::move(next)});
    }
    // A loaded list of m1..m<n>.
    void loaded(int n, std::optional<QString> next = std::nullopt)
    {
        // The request has to exist before it can be answered, so the load comes first and
        // answerList then completes it.
        controller->load();
        std::vector<MailMessage> messages;
        for (int i = 1; i <= n; ++i)
            messages.push_back(mail(QStringLiteral("m%1").arg(i)));
        answerList(messages, next);
    }
};

TEST_F(MailControllerTest, AFreshLoadClearsFirstThenShowsThePage)
{
    // Leaves items and a page token behind, so that the clearing below can be seen.
    loaded(2, QStringLiteral("p2"));
    const auto done = controller->load({.filter = MailFilter::Promotions, .search = QStringLiteral("shoes")});
    EXPECT_TRUE(state().busy);
    // The old items go when the load starts, not when it is answered, so mail of the old filter
    // cannot be picked under the new one. The old page token goes too, since it belongs to the old
    // query.
    EXPECT_TRUE(state().items.empty());
    EXPECT_FALSE(state().next.has_value());
    EXPECT_EQ(state().filter, MailFilter::Promotions);
    EXPECT_EQ(api->lists.back().search, QStringLiteral("shoes"));
    EXPECT_FALSE(api->lists.back().pageToken.has_value());
    EXPECT_FALSE(done.isReady());

    answerList({mail("x")});
    EXPECT_TRUE(done.isReady());
    EXPECT_FALSE(state().busy);
    EXPECT_EQ(ids(state().items), QStringList{"x"});
    EXPECT_EQ(state().search, QStringLiteral("shoes"));
    EXPECT_EQ(state().account, QStringLiteral("ada@example.com"));
}

TEST_F(MailControllerTest, AnotherPageMergesByIdKeepingTheFirstPlaceAndTheNewestValue)
{
    loaded(2, QStringLiteral("p2"));
    controller->load({.more = true});
    EXPECT_EQ(api->lists.back().pageToken, QStringLiteral("p2"));
    EXPECT_EQ(ids(state().items), (QStringList{"m1", "m2"}));
    // "m1" arrives a second time: it stays in first place but takes the new subject, while "m3" is
    // added at the end. The answer has no token, so this was the last page.
    answerList({mail("m3"), mail("m1", {"INBOX"}, "newer")});
    EXPECT_EQ(ids(state().items), (QStringList{"m1", "m2", "m3"}));
    EXPECT_EQ(state().items[0].subject, QStringLiteral("newer"));
    EXPECT_FALSE(state().next.has_value());

    controller->load({.more = true});  // no next page: nothing
    EXPECT_EQ(api->lists.size(), 2u);
}

TEST_F(MailControllerTest, FailedLoadsShowOneSentenceAndKeepWhatTheyStartedWith)
{
    // Gmail failures bring a sentence fit to show, and a cancelled sign-in has its own. The
    // remaining errors share one sentence, so technical texts such as the format error's are not
    // shown.
    const std::vector<std::pair<Error, QString>> cases{
        {gmailFailure(gmail_text::tryAgain, 500), gmail_text::tryAgain},
        {gmailFailure(gmail_text::accessExpired), gmail_text::accessExpired},
        {signInError({QString::fromLatin1(protocol::kSignInCanceledCode), QStringLiteral("x")}),
         mail_text::signInCancelled},
        {signInError({QStringLiteral("network"), QStringLiteral("x")}), mail_text::unreachable},
        {Error::io(QStringLiteral("Gmail did not answer in time.")), mail_text::unreachable},
        {Error::format(QStringLiteral("Gmail sent a reply that could not be read.")), mail_text::unreachable},
    };
    for (const auto& [error, sentence] : cases) {
        loaded(2, QStringLiteral("p2"));
        controller->load({.more = true});
        api->lists.back().promise.complete(error);
        EXPECT_EQ(state().message, sentence);
        EXPECT_EQ(ids(state().items), (QStringList{"m1", "m2"})) << "a failed more keeps the earlier pages";
        EXPECT_EQ(state().next, QStringLiteral("p2")) << "and the token, to try again";

        // A new load has already cleared the list, so its failure leaves it empty; the search
        // stays, ready for another try.
        controller->load({.search = QStringLiteral("new")});
        api->lists.back().promise.complete(error);
        EXPECT_TRUE(state().items.empty());
        EXPECT_EQ(state().search, QStringLiteral("new"));
        EXPECT_EQ(state().message, sentence);
        // Ends the round with a successful load without a search, so the next case does not start
        // from this failure.
        controller->load({.search = QString()});
        answerList({});
    }
}

TEST_F(MailControllerTest, TrashRefusesWhatItMayNotMove)
{
    loaded(3);
    controller->load();
    std::vector<MailMessage> many;
    // One more than a single move may take.
    for (int i = 0; i < 101; ++i)
        many.push_back(mail(QStringLiteral("n%1").arg(i)));
    many.push_back(mail("starred", {"STARRED"}));
    many.push_back(mail("trashed", {"TRASH"}));
    answerList(many);

    std::set<QString> all;
    for (int i = 0; i < 101; ++i)
        all.insert(QStringLiteral("n%1").arg(i));
    // The selections are empty, too large by one, or mix a good id with a starred, trashed or
    // unlisted one. A single bad id refuses the whole selection: "n1" is not moved on its own. The
    // refusal is silent, with neither a busy state nor a message.
    const std::vector<std::set<QString>> refused{{}, all, {"n1", "starred"}, {"n1", "trashed"}, {"n1", "not-listed"}};
    for (const auto& ids : refused) {
        controller->trash(ids);
        EXPECT_FALSE(state().busy);
        EXPECT_FALSE(state().message.has_value());
    }
    EXPECT_TRUE(api->moves.empty());

    all.erase(QStringLiteral("n0"));  // 100 is allowed
    controller->trash(all);
    ASSERT_EQ(api->moves.size(), 1u);
    EXPECT_EQ(api->moves[0].messages.size(), 100u);
}

TEST_F(MailControllerTest, AMoveReportsMovedUnchangedAndUnconfirmedAndOffersUndo)
{
    loaded(4);
    const auto done = controller->trash({"m3", "m1", "m2"});
    ASSERT_EQ(api->moves.size(), 1u);
    EXPECT_EQ(ids(api->moves[0].messages), (QStringList{"m1", "m2", "m3"})) << "in list order";
    EXPECT_FALSE(api->moves[0].undo);
    EXPECT_TRUE(state().busy);

    // Two of the three moved and one was unchanged. The sentence leaves out the unconfirmed part
    // because it is 0. "m2" did not move, so it stays in the list and is not offered for Undo.
    api->moves[0].promise.complete(MailOutcome{{mail("m1"), mail("m3")}, 1, 0});
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(state().message, QStringLiteral("2 moved to Trash. 1 unchanged."));
    EXPECT_EQ(ids(state().items), (QStringList{"m2", "m4"}));
    EXPECT_EQ(ids(state().undo), (QStringList{"m1", "m3"}));

    controller->trash({"m4"});
    EXPECT_TRUE(state().undo.empty()) << "a new move forgets the last one's Undo";
    // The moved count is given even when it is 0. An unconfirmed move adds the advice to refresh,
    // because the list may no longer match the mailbox.
    api->moves[1].promise.complete(MailOutcome{{}, 0, 1});
    EXPECT_EQ(state().message, QStringLiteral("0 moved to Trash. 1 not confirmed. Refresh to check."));
}

TEST_F(MailControllerTest, UndoMovesBackReloadsAndThenSaysWhatCameBack)
{
    loaded(3);
    controller->trash({"m1", "m2"});
    api->moves[0].promise.complete(MailOutcome{{mail("m1"), mail("m2")}, 0, 0});

    const auto done = controller->undo();
    EXPECT_TRUE(api->moves[1].undo);
    // One of the two is confirmed as restored and the other is not, so the second remains for
    // another Undo.
    api->moves[1].promise.complete(MailOutcome{{mail("m1")}, 0, 1});
    EXPECT_EQ(ids(state().undo), QStringList{"m2"}) << "what did not come back stays undoable";
    // The first request came from loaded(), the second is the reload that follows the undo. The
    // returned future waits for that reload too, not just for the move.
    ASSERT_EQ(api->lists.size(), 2u) << "a fresh load";
    EXPECT_FALSE(done.isReady());
    // The reload fails, but its sentence does not replace the one about the undo, or the user
    // would not learn that a message came back.
    api->lists.back().promise.complete(gmailFailure(gmail_text::tryAgain, 503));
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(state().message, QStringLiteral("1 restored. Refresh to check the remaining messages."));

    controller->undo();
    api->moves[2].promise.complete(MailOutcome{{mail("m2")}, 0, 0});
    // This time nothing is left over and the reload succeeds, so the advice to refresh is missing.
    answerList({mail("m1"), mail("m2"), mail("m3")});
    EXPECT_EQ(state().message, QStringLiteral("1 restored."));
    EXPECT_TRUE(state().undo.empty());
}

TEST_F(MailControllerTest, NothingStartsWhileBusy)
{
    loaded(2, QStringLiteral("p2"));
    // The move is left unanswered, which keeps the controller busy for all the calls below. The
    // single list request counted at the end is the one from loaded().
    controller->trash({"m1"});
    controller->load();
    controller->load({.more = true});
    controller->trash({"m2"});
    controller->undo();
    controller->disconnect();
    EXPECT_EQ(api->lists.size(), 1u);
    EXPECT_EQ(api->moves.size(), 1u);
    EXPECT_EQ(authorization->disconnects, 0);
}

TEST_F(MailControllerTest, WithoutAnAccountNothingHappens)
{
    // Shares the fakes with the fixture's controller, which stays idle in this test, so a request
    // in the log could only come from this one.
    auto offline = std::make_shared<MailController>(api, authorization, std::nullopt);
    const auto initial = offline->state();
    offline->load();
    offline->load({.filter = MailFilter::Old});
    offline->trash({"m1"});
    offline->undo();
    EXPECT_EQ(offline->state(), initial);
    EXPECT_TRUE(api->lists.empty());
}

TEST_F(MailControllerTest, DisconnectClearsEverything)
{
    loaded(2, QStringLiteral("p2"));
    // Together with the loaded page this fills the items, the Undo list, the next token and the
    // message, so the check below has something to find cleared.
    controller->trash({"m1"});
    api->moves[0].promise.complete(MailOutcome{{mail("m1")}, 0, 0});
    controller->disconnect();
    EXPECT_EQ(authorization->disconnects, 1);
    EXPECT_FALSE(state().account.has_value());
    EXPECT_TRUE(state().items.empty() && state().undo.empty() && !state().next && !state().message && !state().busy);

    // A new controller is needed because the first no longer has an account. The failure shows as
    // a message, but the account is dropped just as it is after a success.
    auto failing = std::make_shared<MailController>(api, authorization, QStringLiteral("ada@example.com"));
    authorization->disconnectError = Error::io(QStringLiteral("offline"));
    failing->disconnect();
    EXPECT_EQ(failing->state()->message, mail_text::disconnectFailed);
    EXPECT_FALSE(failing->state()->account.has_value());
}

TEST_F(MailControllerTest, NothingIsPublishedAfterDisposal)
{
    loaded(2);
    controller->trash({"m1"});
    const auto before = controller->state();
    // The move is still under way when the controller is disposed.
    controller->dispose();
    // The late answer would normally take "m1" out of the list, offer Undo and set a message;
    // after disposal the state must stay as it was.
    api->moves[0].promise.complete(MailOutcome{{mail("m1")}, 0, 0});
    EXPECT_EQ(controller->state(), before);
}

}  // namespace
