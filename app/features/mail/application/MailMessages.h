#pragma once
// The sentences the mail controller shows.
#include <QString>

#include "app/core/utils/Result.h"
#include "app/features/mail/domain/MailMessage.h"

namespace bn {

namespace mail_text {
inline const QString signInCancelled = QStringLiteral("Sign-in cancelled.");
inline const QString unreachable = QStringLiteral("Couldn\u2019t reach Gmail. Check your connection and try again.");
inline const QString disconnectFailed =
    QStringLiteral("Mail cleared from this session. Revoke access in your Google Account if needed.");
}  // namespace mail_text

// A failed load: Gmail's own sentence, the cancelled sign-in, or "Couldn't reach Gmail...".
QString mailLoadFailureText(const Error& error);
// "<m> moved to Trash." with " <u> unchanged." and " <c> not confirmed. Refresh to check." when any.
QString mailTrashText(const MailOutcome& outcome);
// "<r> restored." with " Refresh to check the remaining messages." when any was not restored.
QString mailRestoreText(const MailOutcome& outcome);

}  // namespace bn
