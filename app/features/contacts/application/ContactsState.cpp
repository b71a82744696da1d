/*
 * Builds the contacts state in one place, so the duplicate groups come from the same list that is
 * stored, and decides which access texts permit reading.
 */
#include "app/features/contacts/application/ContactsState.h"

#include "protocol/ContactsMethods.h"

namespace bn {

ContactsState ContactsState::make(QString access, std::vector<ContactRecord> contacts, bool busy,
                                  std::optional<QString> message)
{
    ContactsState state;
    state.access = std::move(access);
    // Must come before the move on the next line, which would leave no contacts here to group.
    state.duplicates = duplicateContacts(contacts);
    state.contacts = std::move(contacts);
    state.busy = busy;
    state.message = std::move(message);
    return state;
}

ContactsState ContactsState::initial()
{
    return make(QString::fromLatin1(protocol::contacts_access::notDetermined), {}, false, std::nullopt);
}

bool allowsContacts(const QString& access)
{
    return access == QLatin1String(protocol::contacts_access::full)
           || access == QLatin1String(protocol::contacts_access::limited);
}

bool ContactsState::allowed() const { return allowsContacts(access); }

}  // namespace bn
