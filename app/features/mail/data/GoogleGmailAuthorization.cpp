/*
 * Gets Gmail access tokens from the sign-in plugin for the account given at construction. token()
 * and invalidate() both pass through whenInitialized(), so the plugin is initialised on first need
 * and not before. Plugin errors are turned into app errors by signInError(), while a missing
 * account, plugin or token becomes the "reconnect" failure. After disconnect() the account is
 * gone, and token() gives that failure from then on.
 */
#include "app/features/mail/data/GoogleGmailAuthorization.h"

#include "app/features/mail/domain/GmailFailure.h"
#include "app/features/mail/domain/SignInError.h"

namespace bn {

GoogleGmailAuthorization::GoogleGmailAuthorization(GmailConfiguration configuration,
                                                   std::optional<protocol::GoogleSignInAccount> account,
                                                   std::shared_ptr<protocol::GoogleSignInPlugin> plugin)
    : configuration_(std::move(configuration)),
      account_(std::move(account)),
      plugin_(std::move(plugin))
{}

// Needs a plugin, which the callers check first. A failed initialisation leaves initialized_
// false, so the next call tries again; `then` runs in either case, even if this object is gone by
// then.
void GoogleGmailAuthorization::whenInitialized(std::function<void(std::optional<protocol::GoogleSignInError>)> then)
{
    if (initialized_) {
        then(std::nullopt);
        return;
    }
    plugin_->initialize([this, alive = alive_.token(), then](std::optional<protocol::GoogleSignInError> error) {
        if (alive && !error)
            initialized_ = true;
        then(error);
    });
}

Future<QString> GoogleGmailAuthorization::token()
{
    Promise<QString> promise;
    if (!account_ || !plugin_) {
        promise.complete(gmailFailure(gmail_text::reconnect));
        return promise.future();
    }
    // The callbacks work on copies, not on members, because the answer may come after this object
    // is destroyed.
    const auto account = *account_;
    const auto plugin = plugin_;
    whenInitialized([promise, account, plugin](std::optional<protocol::GoogleSignInError> error) {
        if (error) {
            promise.complete(signInError(*error));
            return;
        }
        plugin->authorizationForScopes(
            account, {QString::fromLatin1(protocol::kGmailModifyScope)},
            [promise](std::optional<QString> token, std::optional<protocol::GoogleSignInError> error) {
                if (error)
                    promise.complete(signInError(*error));
                else if (!token || token->isEmpty())
                    promise.complete(gmailFailure(gmail_text::reconnect));
                else
                    promise.complete(*token);
            });
    });
    return promise.future();
}

Future<void> GoogleGmailAuthorization::invalidate(const QString& token)
{
    Promise<void> promise;
    if (!account_ || !plugin_) {
        // No token is kept in this class, so without an account or plugin there is nothing to drop
        // and the call succeeds.
        promise.complete(ok());
        return promise.future();
    }
    const auto plugin = plugin_;
    whenInitialized([promise, plugin, token](std::optional<protocol::GoogleSignInError> error) {
        if (error) {
            promise.complete(signInError(*error));
            return;
        }
        plugin->clearAuthorizationToken(token, [promise](std::optional<protocol::GoogleSignInError> error) {
            promise.complete(error ? Result<void>(signInError(*error)) : ok());
        });
    });
    return promise.future();
}

Future<void> GoogleGmailAuthorization::disconnect()
{
    Promise<void> promise;
    // Dropped before the plugin is asked, so token() already refuses while the disconnect is
    // pending.
    account_.reset();
    if (!initialized_ || !plugin_) {
        promise.complete(ok());
        return promise.future();
    }
    plugin_->disconnect([promise](std::optional<protocol::GoogleSignInError> error) {
        promise.complete(error ? Result<void>(signInError(*error)) : ok());
    });
    return promise.future();
}

}  // namespace bn
