#pragma once
// GmailAuthorization through the Google sign-in plugin: the access token of
// the connected account for the Gmail modify scope, asked for without
// prompting. Nothing in the app signs in, so the account comes from whoever
// makes this object (none in the product; tests pass one).
#include <memory>
#include <optional>

#include "app/core/state/Lifetime.h"
#include "app/features/mail/domain/GmailAuthorization.h"
#include "app/features/mail/domain/GmailConfiguration.h"
#include "protocol/GoogleSignInPlugin.h"

namespace bn {

class GoogleGmailAuthorization : public GmailAuthorization {
public:
    // `plugin` may be null (no host registered one): no token is ever given.
    GoogleGmailAuthorization(GmailConfiguration configuration, std::optional<protocol::GoogleSignInAccount> account,
                             std::shared_ptr<protocol::GoogleSignInPlugin> plugin);

    const GmailConfiguration& configuration() const { return configuration_; }
    const std::optional<protocol::GoogleSignInAccount>& account() const { return account_; }

    Future<QString> token() override;
    Future<void> invalidate(const QString& token) override;
    // Forgets the account; asks the plugin to disconnect only when this
    // object initialised it during this run. A plugin error fails the future
    // (the account is forgotten all the same).
    Future<void> disconnect() override;

private:
    // Runs `then` once the plugin is initialised (initialising it the first time).
    void whenInitialized(std::function<void(std::optional<protocol::GoogleSignInError>)> then);

    GmailConfiguration configuration_;
    std::optional<protocol::GoogleSignInAccount> account_;
    std::shared_ptr<protocol::GoogleSignInPlugin> plugin_;
    bool initialized_ = false;
    AliveFlag alive_;
};

}  // namespace bn
