#pragma once
// Reading Gmail's JSON replies. A field that decides what may be moved (the
// id, the labels, the size) must have the right type, or the reply fails as
// unreadable; absent fields take the defaults of MailMessage.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/core/utils/Result.h"
#include "app/features/mail/domain/MailMessage.h"

namespace bn {

struct MailListReply {
    QStringList ids;  // without repeats, in reply order
    std::optional<QString> nextPageToken;
};

Result<MailListReply> readMailListReply(const QJsonObject& reply);
// A metadata reply for the message `id`; a reply for another id fails.
Result<MailMessage> readMailMessage(const QJsonObject& reply, const QString& id);
// Whether a trash (or untrash, for `undo`) reply confirms that `id` moved.
bool confirmsMailMove(const QJsonObject& reply, const QString& id, bool undo);

}  // namespace bn
