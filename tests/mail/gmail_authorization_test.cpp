// The authorization through the Google sign-in plugin.
#include <gtest/gtest.h>

#include "app/features/mail/data/GoogleGmailAuthorization.h"
#include "app/features/mail/domain/SignInError.h"
#include "tests/mail/mail_fakes.h"

using namespace bn;

namespace {

const protocol::GoogleSignInAccount kAccount{QStringLiteral("1"), QStringLiteral("ada@example.com")};

TEST(GmailAuthorizationTest, WithoutAnAccountOrPluginThereIsNoToken)
{
    auto plugin = std::make_shared<bntest::FakeSignInPlugin>();
    // Each object lacks one of the two things a token needs: the first has a plugin but no
    // account, the second an account but no plugin. Either gap alone must lead to the reconnect
    // sentence.
    for (auto* authorization : {new GoogleGmailAuthorization({}, std::nullopt, plugin),
                                new GoogleGmailAuthorization({}, kAccount, nullptr)}) {
        const auto token = authorization->token();
        // The refusal is ready on return, so result() can be read without running an event loop.
        ASSERT_TRUE(token.isReady());
        EXPECT_EQ(token.result()->error().message, gmail_text::reconnect);
        delete authorization;
    }
    // The plugin belongs to the object without an account, so zero shows that the account is
    // checked before the plugin is started.
    EXPECT_EQ(plugin->initializations, 0);
}

TEST(GmailAuthorizationTest, TheTokenIsForTheModifyScopeAndAMissingOneMeansReconnect)
{
    auto plugin = std::make_shared<bntest::FakeSignInPlugin>();
    GoogleGmailAuthorization authorization({}, kAccount, plugin);
    auto token = authorization.token();
    ASSERT_TRUE(token.isReady() && token.result()->ok());
    EXPECT_EQ(token.result()->value(), QStringLiteral("token-1"));
    EXPECT_EQ(plugin->scopes, QStringList{QStringLiteral("https://www.googleapis.com/auth/gmail.modify")});

    // No token and no error from the plugin still has to end as an error, not as an empty token.
    plugin->accessToken.reset();
    token = authorization.token();
    EXPECT_EQ(token.result()->error().message, gmail_text::reconnect);

    // The access token is still unset here, so the plugin's own error has to win over the
    // reconnect sentence; otherwise a cancelled sign-in could not be told apart from a lost one.
    plugin->authorizationError =
        protocol::GoogleSignInError{protocol::kSignInCanceledCode, QStringLiteral("cancelled")};
    token = authorization.token();
    EXPECT_TRUE(isSignInCancelled(token.result()->error()));
    // Three calls of token(), two of them failing, share one initialization.
    EXPECT_EQ(plugin->initializations, 1);
}

TEST(GmailAuthorizationTest, DisconnectForgetsTheAccountAndAsksThePluginOnlyOnceUsed)
{
    auto plugin = std::make_shared<bntest::FakeSignInPlugin>();
    GoogleGmailAuthorization unused({}, kAccount, plugin);
    // This object has neither fetched nor cleared a token, so disconnecting just forgets the
    // account and leaves the plugin alone.
    EXPECT_TRUE(unused.disconnect().result()->ok());
    EXPECT_EQ(plugin->disconnects, 0);
    EXPECT_FALSE(unused.account().has_value());
    EXPECT_EQ(unused.token().result()->error().message, gmail_text::reconnect);

    GoogleGmailAuthorization used({}, kAccount, plugin);
    // Clearing a token counts as use, so the disconnect below does reach the plugin.
    used.invalidate(QStringLiteral("old"));
    EXPECT_EQ(plugin->cleared, QStringList{QStringLiteral("old")});
    // The plugin's error is reported, yet the account is forgotten all the same: a failed
    // disconnect does not leave the object connected.
    plugin->disconnectError = protocol::GoogleSignInError{QStringLiteral("network"), QStringLiteral("offline")};
    EXPECT_FALSE(used.disconnect().result()->ok());
    EXPECT_EQ(plugin->disconnects, 1);
    EXPECT_FALSE(used.account().has_value());
}

TEST(GmailAuthorizationTest, TheBuiltInConfigurationIsNotEnabled)
{
    EXPECT_FALSE(GmailConfiguration{}.enabled());
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // braces.
    EXPECT_TRUE((GmailConfiguration{QStringLiteral("client"), QStringLiteral("server")}.enabled()));
}

}  // namespace
