#pragma once
// A failure that Gmail answered (or that stands for Gmail's answer, such as a
// missing token): an Error of kind Host whose code is "gmail", or
// "gmail:<status>" when the HTTP status matters. Any other Error from the
// Gmail service is a time-out, a network error or an unreadable reply.
//
//   return gmailFailure(gmail_text::tryAgain, 503);
//   if (isGmailFailure(e) && gmailFailureStatus(e) == 404) skip();
#include <QString>
#include <optional>

#include "app/core/utils/Result.h"

namespace bn {

namespace gmail_text {
inline const QString reconnect = QStringLiteral("Reconnect Gmail to continue.");
inline const QString accessExpired = QStringLiteral("Gmail access expired or was not allowed. Reconnect to continue.");
inline const QString tryAgain = QStringLiteral("Gmail couldn\u2019t complete this request. Try again.");
}  // namespace gmail_text

Error gmailFailure(QString message, std::optional<int> status = std::nullopt);
bool isGmailFailure(const Error& error);
// The HTTP status of a Gmail failure that carries one.
std::optional<int> gmailFailureStatus(const Error& error);

}  // namespace bn
