/*
 * Lets mail tests steer the code under test through public fields and inspect afterwards what it
 * asked for. The authorization and sign-in fakes finish within the call itself, so the futures
 * they return are ready and the callbacks run before the method returns. The API fake instead
 * stores a promise for each call, and list or move stays open until the test completes that
 * promise, in whatever order it likes. A small builder supplies messages with plausible default
 * fields.
 */
#pragma once
// Stand-ins for the Gmail authorization, the Google sign-in plugin and the
// Gmail API in mail tests.
#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "app/features/mail/domain/GmailApi.h"
#include "app/features/mail/domain/GmailAuthorization.h"
#include "app/features/mail/domain/GmailFailure.h"
#include "protocol/GoogleSignInPlugin.h"

namespace bntest {

// Gives the tokens in `tokens` in turn (the last one again when used up);
// with none, fails like a missing account.
class FakeAuthorization : public bn::GmailAuthorization {
public:
    std::deque<QString> tokens{QStringLiteral("token-1")};
    std::vector<QString> invalidated;
    int disconnects = 0;
    std::optional<bn::Error> disconnectError;

    bn::Future<QString> token() override
    {
        if (tokens.empty())
            return bn::Future<QString>::ready(bn::gmailFailure(bn::gmail_text::reconnect));
        const QString token = tokens.front();
        // The last token stays in the queue, so {"a", "b"} yields a, b, b and so on. Empty the
        // queue to get the reconnect failure.
        if (tokens.size() > 1)
            tokens.pop_front();
        return bn::Future<QString>::ready(token);
    }
    bn::Future<void> invalidate(const QString& token) override
    {
        // Recording is all that happens here: the queue is not touched. A test that expects a
        // different token after an invalidation must queue a second one beforehand.
        invalidated.push_back(token);
        return bn::Future<void>::ready(bn::ok());
    }
    bn::Future<void> disconnect() override
    {
        ++disconnects;
        return bn::Future<void>::ready(disconnectError ? bn::Result<void>(*disconnectError) : bn::ok());
    }
};

// Answers every call at once from its fields and records the calls.
class FakeSignInPlugin : public protocol::GoogleSignInPlugin {
public:
    std::optional<QString> accessToken = QStringLiteral("token-1");
    std::optional<protocol::GoogleSignInError> authorizationError;
    std::optional<protocol::GoogleSignInError> disconnectError;
    int initializations = 0;
    QStringList scopes;
    QStringList cleared;
    int disconnects = 0;

    void initialize(Done done) override
    {
        ++initializations;
        done(std::nullopt);
    }
    void authorizationForScopes(const protocol::GoogleSignInAccount&, const QStringList& asked,
                                AuthorizationDone done) override
    {
        scopes = asked;
        // An error takes precedence over accessToken, so the callback gets a token or an error but
        // not both, even while accessToken keeps its default.
        done(authorizationError ? std::nullopt : accessToken, authorizationError);
    }
    void clearAuthorizationToken(const QString& token, Done done) override
    {
        cleared.append(token);
        done(std::nullopt);
    }
    void disconnect(Done done) override
    {
        ++disconnects;
        done(disconnectError);
    }
};

// Each call waits until the test answers it.
class FakeGmailApi : public bn::GmailApi {
public:
    struct ListCall {
        bn::MailFilter filter;
        std::optional<QString> pageToken;
        QString search;
        bn::Promise<bn::MailPage> promise;
    };
    struct MoveCall {
        std::vector<bn::MailMessage> messages;
        bool undo = false;
        bn::Promise<bn::MailOutcome> promise;
    };
    std::vector<ListCall> lists;
    std::vector<MoveCall> moves;

    bn::Future<bn::MailPage> list(bn::MailFilter filter, const std::optional<QString>& pageToken,
                                  const QString& search) override
    {
        // The future comes from the promise stored in the vector, so completing lists[i].promise
        // answers the call with that index. A later call may reallocate the vector, so index into
        // it again instead of holding a reference across calls.
        lists.push_back({filter, pageToken, search, {}});
        return lists.back().promise.future();
    }
    bn::Future<bn::MailOutcome> move(const std::vector<bn::MailMessage>& messages, bool undo) override
    {
        moves.push_back({messages, undo, {}});
        return moves.back().promise.future();
    }
};

// Labels default to the inbox alone; pass another list for mail that is elsewhere or carries more
// labels.
inline bn::MailMessage mail(const QString& id, QStringList labels = {QStringLiteral("INBOX")},
                            const QString& subject = QStringLiteral("Subject"))
{
    bn::MailMessage message;
    message.id = id;
    message.subject = subject;
    message.from = QStringLiteral("ada@example.com");
    message.sizeEstimate = 12'000'000;
    message.dateMs = 1704067200000;
    message.labels = std::move(labels);
    return message;
}

}  // namespace bntest
