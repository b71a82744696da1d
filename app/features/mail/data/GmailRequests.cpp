/*
 * Builds the addresses of the Gmail requests for listing, reading metadata and moving, and checks
 * which base addresses may be used. The request builders all pass through gmailUrl, which joins
 * the base, an already encoded path and the encoded query items.
 */
#include "app/features/mail/data/GmailRequests.h"

#include <QHostAddress>

namespace bn {

namespace {

// Encodes separators too, so an id or search cannot add path parts or parameters: "a b&c" becomes
// "a%20b%26c".
QByteArray encoded(const QString& value) { return QUrl::toPercentEncoding(value); }

QString messagePath(const QString& id) { return QStringLiteral("messages/") + QString::fromLatin1(encoded(id)); }

}  // namespace

QUrl gmailProductionBase() { return QUrl(QStringLiteral("https://gmail.googleapis.com/gmail/v1/users/me/")); }

bool isAllowedGmailBase(const QUrl& base)
{
    // The final slash is required because gmailUrl appends paths as plain text.
    if (!base.isValid() || base.host().isEmpty() || !base.path().endsWith(QLatin1Char('/')))
        return false;
    if (base.scheme() == QLatin1String("https"))
        return true;
    const QHostAddress address(base.host());
    return base.scheme() == QLatin1String("http") && !address.isNull() && address.isLoopback();
}

QString gmailListQuery(MailFilter filter, const QString& search)
{
    return mailFilterQuery(filter) + QStringLiteral(" -in:trash -in:spam -is:starred -in:drafts ") + search.trimmed();
}

QUrl gmailUrl(const QUrl& base, const QString& path, const QueryItems& items)
{
    // A query or fragment in the base would otherwise end up in front of the path.
    QByteArray text = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment) + path.toLatin1();
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? '?' : '&';
        text += encoded(items[i].first) + '=' + encoded(items[i].second);
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl gmailListUrl(const QUrl& base, MailFilter filter, const std::optional<QString>& pageToken, const QString& search)
{
    QueryItems items{{QStringLiteral("maxResults"), QStringLiteral("30")},
                     {QStringLiteral("q"), gmailListQuery(filter, search)},
                     {QStringLiteral("fields"), QStringLiteral("messages/id,nextPageToken")}};
    if (pageToken)
        items.emplace_back(QStringLiteral("pageToken"), *pageToken);
    return gmailUrl(base, QStringLiteral("messages"), items);
}

QUrl gmailMetadataUrl(const QUrl& base, const QString& id)
{
    // metadataHeaders is repeated once per header, so the items must remain a list of pairs; a map
    // would keep only one.
    return gmailUrl(
        base, messagePath(id),
        {{QStringLiteral("format"), QStringLiteral("metadata")},
         {QStringLiteral("metadataHeaders"), QStringLiteral("Subject")},
         {QStringLiteral("metadataHeaders"), QStringLiteral("From")},
         {QStringLiteral("metadataHeaders"), QStringLiteral("Date")},
         {QStringLiteral("fields"), QStringLiteral("id,labelIds,sizeEstimate,internalDate,payload/headers")}});
}

QUrl gmailMoveUrl(const QUrl& base, const QString& id, bool undo)
{
    return gmailUrl(base, messagePath(id) + (undo ? QStringLiteral("/untrash") : QStringLiteral("/trash")));
}

}  // namespace bn
