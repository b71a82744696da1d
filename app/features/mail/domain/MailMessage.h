#pragma once
// One message as listed: the metadata Gmail gives, never a body.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace bn {

struct MailMessage {
    QString id;
    QString subject;          // "(No subject)" when the header is absent or blank
    QString from;             // "Unknown sender" when the header is absent
    qint64 sizeEstimate = 0;  // bytes
    qint64 dateMs = 0;        // "internalDate": milliseconds since 1970
    QStringList labels;

    // Starred, draft or spam mail is never offered for a move.
    bool isProtected() const;
    bool inTrash() const;
    // The local date and time of dateMs.
    QDateTime date() const;
    // What must not have changed between listing and moving:
    // "<id>:<dateMs>:<from>:<subject>".
    QString fingerprint() const;

    bool operator==(const MailMessage&) const = default;
};

// One page of a listing.
struct MailPage {
    std::vector<MailMessage> messages;
    std::optional<QString> nextPageToken;
};

// What a move did: the messages moved and confirmed (as the caller passed
// them), those left alone because they changed or could not be read, and
// those whose move Gmail did not confirm.
struct MailOutcome {
    std::vector<MailMessage> moved;
    int unchanged = 0;
    int unconfirmed = 0;
};

}  // namespace bn
