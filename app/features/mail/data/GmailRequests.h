#pragma once
// The addresses of the Gmail requests. Every value is percent-encoded in
// full, so a search holding "&", "#", "=" or "+" stays one value and can
// neither add nor cut parameters; a message id is one path segment ("/"
// becomes "%2F").
//
//   QUrl url = gmailListUrl(kGmailBase, MailFilter::Large, std::nullopt, "c++ & more");
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

#include "app/features/mail/domain/MailFilter.h"

namespace bn {

// The Gmail REST address of the signed-in user's mailbox.
QUrl gmailProductionBase();

// Production needs https; tests may use http on a loopback address.
bool isAllowedGmailBase(const QUrl& base);

// The filter's query, the exclusions, then the trimmed search.
QString gmailListQuery(MailFilter filter, const QString& search);

using QueryItems = std::vector<std::pair<QString, QString>>;

// `base` (ending in "/") + `path` + "?" + the encoded items in order.
QUrl gmailUrl(const QUrl& base, const QString& path, const QueryItems& items = {});

QUrl gmailListUrl(const QUrl& base, MailFilter filter, const std::optional<QString>& pageToken, const QString& search);
QUrl gmailMetadataUrl(const QUrl& base, const QString& id);
// ".../messages/<id>/trash", or "/untrash" for `undo`.
QUrl gmailMoveUrl(const QUrl& base, const QString& id, bool undo);

}  // namespace bn
