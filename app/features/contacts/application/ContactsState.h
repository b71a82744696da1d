#pragma once
// The contacts controller's immutable state.
#include <QString>
#include <optional>
#include <vector>

#include "app/features/contacts/domain/ContactRecord.h"
#include "app/features/contacts/domain/DuplicateContacts.h"

namespace bn {

struct ContactsState {
    QString access;                        // "notDetermined" before the first answer, then the host's text as given
    std::vector<ContactRecord> contacts;   // empty unless the last scan succeeded
    std::vector<ContactGroup> duplicates;  // always duplicateContacts(contacts)
    bool busy = false;                     // only while a scan runs
    std::optional<QString> message;

    // Builds a state; the duplicate groups are computed from `contacts`.
    static ContactsState make(QString access, std::vector<ContactRecord> contacts, bool busy,
                              std::optional<QString> message);
    // access "notDetermined", nothing else.
    static ContactsState initial();

    // The host lets the app read contacts: access "full" or "limited".
    bool allowed() const;
};

// Whether an access text lets the app read contacts: "full" or "limited".
bool allowsContacts(const QString& access);

namespace contacts_message {
inline const QString unavailable = QStringLiteral("Contacts are unavailable on this device.");
inline const QString readFailed = QStringLiteral("Couldn’t read contacts. Check access and try again.");
inline const QString openFailed = QStringLiteral("This contact is no longer available. Refresh to try again.");
}  // namespace contacts_message

}  // namespace bn
