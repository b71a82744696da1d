#pragma once
// The Google sign-in plugin's errors as app errors (kind Host, code
// "signIn:<plugin code>"), so the mail controller can tell a cancelled
// sign-in from other failures.
#include "app/core/utils/Result.h"
#include "protocol/GoogleSignInPlugin.h"

namespace bn {

Error signInError(const protocol::GoogleSignInError& error);
bool isSignInCancelled(const Error& error);

}  // namespace bn
