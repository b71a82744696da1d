/*
 * Turns load errors and move outcomes into the sentences that the mail controller puts in its
 * state.
 */
#include "app/features/mail/application/MailMessages.h"

#include "app/features/mail/domain/GmailFailure.h"
#include "app/features/mail/domain/SignInError.h"

namespace bn {

QString mailLoadFailureText(const Error& error)
{
    // Only a Gmail failure shows its own text; other errors, except a cancelled sign-in, get the
    // general connection sentence.
    if (isGmailFailure(error))
        return error.message;
    if (isSignInCancelled(error))
        return mail_text::signInCancelled;
    return mail_text::unreachable;
}

QString mailTrashText(const MailOutcome& outcome)
{
    // With 3 moved, 1 unchanged and 0 unconfirmed this gives "3 moved to Trash. 1 unchanged."
    QString text = QStringLiteral("%1 moved to Trash.").arg(outcome.moved.size());
    if (outcome.unchanged > 0)
        text += QStringLiteral(" %1 unchanged.").arg(outcome.unchanged);
    if (outcome.unconfirmed > 0)
        text += QStringLiteral(" %1 not confirmed. Refresh to check.").arg(outcome.unconfirmed);
    return text;
}

QString mailRestoreText(const MailOutcome& outcome)
{
    QString text = QStringLiteral("%1 restored.").arg(outcome.moved.size());
    if (outcome.unchanged > 0 || outcome.unconfirmed > 0)
        text += QStringLiteral(" Refresh to check the remaining messages.");
    return text;
}

}  // namespace bn
