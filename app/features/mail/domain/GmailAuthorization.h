#pragma once
// Access to the connected Gmail account: the access token for requests,
// dropping a token Gmail refused, and disconnecting.
#include <QString>

#include "app/core/state/Future.h"

namespace bn {

class GmailAuthorization {
public:
    virtual ~GmailAuthorization() = default;
    // The access token, asked for without prompting; fails with the Gmail
    // failure "Reconnect Gmail to continue." when no account is connected or
    // it gives no authorization.
    virtual Future<QString> token() = 0;
    // Forgets a token Gmail refused, so the next token() is fresh.
    virtual Future<void> invalidate(const QString& token) = 0;
    // Forgets the account (and revokes access when the sign-in ran).
    virtual Future<void> disconnect() = 0;
};

}  // namespace bn
