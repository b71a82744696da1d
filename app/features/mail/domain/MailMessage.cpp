/*
 * Derives a message's protection, place, local date and identity from its listed metadata.
 */
#include "app/features/mail/domain/MailMessage.h"

namespace bn {

bool MailMessage::isProtected() const
{
    return labels.contains(QStringLiteral("STARRED")) || labels.contains(QStringLiteral("DRAFT"))
           || labels.contains(QStringLiteral("SPAM"));
}

bool MailMessage::inTrash() const { return labels.contains(QStringLiteral("TRASH")); }

QDateTime MailMessage::date() const { return QDateTime::fromMSecsSinceEpoch(dateMs).toLocalTime(); }

QString MailMessage::fingerprint() const
{
    // Labels and size are left out, so a label change alone keeps the fingerprint; moves check the
    // labels separately.
    return id + QLatin1Char(':') + QString::number(dateMs) + QLatin1Char(':') + from + QLatin1Char(':') + subject;
}

}  // namespace bn
