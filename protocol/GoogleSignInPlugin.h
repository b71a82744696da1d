#pragma once
// The Google sign-in plugin as the app calls it: the host registers an
// implementation under kGoogleSignInPluginName in the engine's plugin registry
// and the app finds it there. The Linux host registers none (mail is not
// configured there); tests register a fake.
//
// Every call answers once through its callback, later on the main thread.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "engine/PluginRegistry.h"

namespace protocol {

inline constexpr const char* kGoogleSignInPluginName = "google_sign_in";
// The OAuth scope that lets the app read message metadata and move messages
// to the Trash and back.
inline constexpr const char* kGmailModifyScope = "https://www.googleapis.com/auth/gmail.modify";

// A signed-in Google account as the plugin reports it.
struct GoogleSignInAccount {
    QString id;
    QString email;
};

struct GoogleSignInError {
    // "canceled" when the user cancelled a sign-in or consent step.
    QString code;
    QString message;
};
inline constexpr const char* kSignInCanceledCode = "canceled";

class GoogleSignInPlugin : public engine::Plugin {
public:
    using Done = std::function<void(std::optional<GoogleSignInError> error)>;
    // The access token, none when the account has not authorized the scopes.
    using AuthorizationDone =
        std::function<void(std::optional<QString> accessToken, std::optional<GoogleSignInError> error)>;

    // Must run once before any other call.
    virtual void initialize(Done done) = 0;
    // Asks `account`'s authorization client for `scopes` without prompting the user.
    virtual void authorizationForScopes(const GoogleSignInAccount& account, const QStringList& scopes,
                                        AuthorizationDone done) = 0;
    // Drops a cached access token, so the next authorization gets a fresh one.
    virtual void clearAuthorizationToken(const QString& accessToken, Done done) = 0;
    // Signs out and revokes the app's access.
    virtual void disconnect(Done done) = 0;
};

}  // namespace protocol
