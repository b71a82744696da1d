/*
 * Wraps the plugin's sign-in errors as host errors with a "signIn:" code prefix, and spots a
 * cancelled sign-in by comparing against that same prefixed code.
 */
#include "app/features/mail/domain/SignInError.h"

namespace bn {

namespace {
const QString kSignInPrefix = QStringLiteral("signIn:");
}

Error signInError(const protocol::GoogleSignInError& error)
{
    return Error::host(kSignInPrefix + error.code, error.message);
}

bool isSignInCancelled(const Error& error)
{
    return error.kind == ErrorKind::Host && error.code == kSignInPrefix + QLatin1String(protocol::kSignInCanceledCode);
}

}  // namespace bn
