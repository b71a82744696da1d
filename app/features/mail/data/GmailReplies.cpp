/*
 * Turns Gmail's JSON into message lists and messages, and checks the replies to moves. Helpers
 * read the labels, headers, dates and numbers; an empty optional from them means malformed data,
 * which the callers turn into one common error. Missing data is mostly accepted with a default,
 * while a wrong type usually fails the whole reply.
 */
#include "app/features/mail/data/GmailReplies.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace bn {

namespace {

Error unreadable() { return Error::format(QStringLiteral("Gmail sent a reply that could not be read.")); }

// Whole milliseconds or bytes from a JSON number: cut toward zero; none when
// it is not finite or does not fit.
std::optional<qint64> wholeNumber(double value)
{
    // 2^63 is exact as a double, but the largest qint64 is not, so the upper test uses >= and the
    // lower one still lets -2^63 through. The check must precede the cast, which is undefined for
    // values out of range.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

// "internalDate": text (as Gmail sends it) or a number; 0 when it does not parse.
qint64 readDate(const QJsonValue& value)
{
    // A bad date does not fail the reply: "abc" or a number too long for 64 bits becomes 0.
    if (value.isString()) {
        bool ok = false;
        const qint64 ms = value.toString().trimmed().toLongLong(&ok);
        return ok ? ms : 0;
    }
    if (value.isDouble())
        return wholeNumber(value.toDouble()).value_or(0);
    return 0;
}

std::optional<QStringList> readLabels(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return QStringList();
    if (!value.isArray())
        return std::nullopt;
    QStringList labels;
    for (const QJsonValue& label : value.toArray()) {
        // Skipping a bad entry would leave the message with fewer labels than Gmail sent, so the
        // whole list is rejected.
        if (!label.isString())
            return std::nullopt;
        labels.append(label.toString());
    }
    return labels;
}

// An unset field means the header was absent, which lets the caller choose the replacement text.
struct Headers {
    std::optional<QString> subject;
    std::optional<QString> from;
};

// Names match without regard to case; a later header wins.
std::optional<Headers> readHeaders(const QJsonValue& payload)
{
    Headers headers;
    if (payload.isUndefined() || payload.isNull())
        return headers;
    if (!payload.isObject())
        return std::nullopt;
    const QJsonValue list = payload.toObject().value(QStringLiteral("headers"));
    if (list.isUndefined() || list.isNull())
        return headers;
    if (!list.isArray())
        return std::nullopt;
    for (const QJsonValue& entry : list.toArray()) {
        // toObject() gives an empty object for an entry of another type, so the lookups can run
        // before the type check below.
        const QJsonObject header = entry.toObject();
        const QJsonValue name = header.value(QStringLiteral("name"));
        const QJsonValue value = header.value(QStringLiteral("value"));
        if (!entry.isObject() || !name.isString() || !value.isString())
            return std::nullopt;
        if (name.toString().compare(QLatin1String("Subject"), Qt::CaseInsensitive) == 0)
            headers.subject = value.toString();
        else if (name.toString().compare(QLatin1String("From"), Qt::CaseInsensitive) == 0)
            headers.from = value.toString();
    }
    return headers;
}

}  // namespace

Result<MailListReply> readMailListReply(const QJsonObject& reply)
{
    MailListReply result;
    const QJsonValue token = reply.value(QStringLiteral("nextPageToken"));
    // No token, or null, means there is no next page; any other type that is not text fails the
    // reply.
    if (token.isString())
        result.nextPageToken = token.toString();
    else if (!token.isUndefined() && !token.isNull())
        return unreadable();
    const QJsonValue messages = reply.value(QStringLiteral("messages"));
    // A reply without messages is a valid empty page, and a token read above is still returned.
    if (messages.isUndefined() || messages.isNull())
        return result;
    if (!messages.isArray())
        return unreadable();
    for (const QJsonValue& entry : messages.toArray()) {
        const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
        if (!entry.isObject() || !id.isString() || id.toString().isEmpty())
            return unreadable();
        if (!result.ids.contains(id.toString()))
            result.ids.append(id.toString());
    }
    return result;
}

Result<MailMessage> readMailMessage(const QJsonObject& reply, const QString& id)
{
    const QJsonValue replyId = reply.value(QStringLiteral("id"));
    if (!replyId.isString() || replyId.toString() != id)
        return unreadable();
    const auto labels = readLabels(reply.value(QStringLiteral("labelIds")));
    const auto headers = readHeaders(reply.value(QStringLiteral("payload")));
    if (!labels || !headers)
        return unreadable();

    MailMessage message;
    message.id = id;
    message.labels = *labels;
    // A subject of spaces only counts as missing, but one with text keeps its outer spaces.
    message.subject =
        headers->subject && !headers->subject->trimmed().isEmpty() ? *headers->subject : QStringLiteral("(No subject)");
    message.from = headers->from.value_or(QStringLiteral("Unknown sender"));
    message.dateMs = readDate(reply.value(QStringLiteral("internalDate")));
    const QJsonValue size = reply.value(QStringLiteral("sizeEstimate"));
    // 2048.7 becomes 2048, while -1 or a number beyond 64 bits fails the reply. Without a size,
    // the message keeps its default.
    if (size.isDouble()) {
        const auto bytes = wholeNumber(size.toDouble());
        if (!bytes || *bytes < 0)
            return unreadable();
        message.sizeEstimate = *bytes;
    } else if (!size.isUndefined() && !size.isNull()) {
        return unreadable();
    }
    return message;
}

bool confirmsMailMove(const QJsonObject& reply, const QString& id, bool undo)
{
    const QJsonValue replyId = reply.value(QStringLiteral("id"));
    const QJsonValue labels = reply.value(QStringLiteral("labelIds"));
    // Labels are required here, unlike when reading a message: a missing list shows neither that
    // the message is in the Trash nor that it left.
    if (!replyId.isString() || replyId.toString() != id || !labels.isArray())
        return false;
    bool trashed = false;
    for (const QJsonValue& label : labels.toArray())
        trashed = trashed || label.toString() == QLatin1String("TRASH");
    // Labels ["INBOX"] confirm an undo but not a move to the Trash; ["TRASH"] does the reverse.
    return undo ? !trashed : trashed;
}

}  // namespace bn
