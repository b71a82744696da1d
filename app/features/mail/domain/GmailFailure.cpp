/*
 * Packs an optional HTTP status into the code of a Host error and reads it back, so callers can
 * tell Gmail's answers from other errors.
 */
#include "app/features/mail/domain/GmailFailure.h"

namespace bn {

namespace {
const QString kCode = QStringLiteral("gmail");
}

Error gmailFailure(QString message, std::optional<int> status)
{
    return Error::host(status ? kCode + QLatin1Char(':') + QString::number(*status) : kCode, std::move(message));
}

bool isGmailFailure(const Error& error)
{
    // The colon is part of the prefix, so a longer word that starts with "gmail" does not match.
    return error.kind == ErrorKind::Host && (error.code == kCode || error.code.startsWith(kCode + QLatin1Char(':')));
}

std::optional<int> gmailFailureStatus(const Error& error)
{
    if (!isGmailFailure(error) || error.code == kCode)
        return std::nullopt;
    bool ok = false;
    // For "gmail:404" the text from index 6 is "404"; a part that is not a number gives no status.
    const int status = error.code.mid(kCode.size() + 1).toInt(&ok);
    return ok ? std::optional<int>(status) : std::nullopt;
}

}  // namespace bn
