#pragma once
// What the contacts screen lists for a state, a filter and a search: the
// filter chips' labels, the starting filter and the rows.
#include <QString>
#include <vector>

#include "app/features/contacts/application/ContactsState.h"

namespace bn {

enum class ContactFilter { Duplicates, Incomplete, All };

struct ContactRow {
    enum class Kind { Header, Contact };
    Kind kind = Kind::Contact;
    QString title;     // header: "Shared details · <g> contacts"; contact: displayName
    QString subtitle;  // contact: first phone, else first e-mail, else "No phone or email"
    QString initial;   // contact: first grapheme of the trimmed name in upper case; empty when blank
    QString id;        // contact only
};

// "Duplicates (<n>)" with n the distinct ids in all groups, "Missing details", "All (<n>)".
QString contactFilterLabel(ContactFilter filter, const ContactsState& state);

// The filter a first usable result starts with: unchanged when there are
// duplicate groups, else incomplete when a contact is incomplete, else all.
ContactFilter startingContactFilter(ContactFilter current, const ContactsState& state);

// Whether the raw name, phones and e-mails, joined by spaces and lower-cased,
// contain the lower-cased query (an empty query matches everything).
bool contactMatches(const ContactRecord& contact, const QString& query);

// The first user-perceived character of the trimmed name, upper-cased; empty for a blank name.
QString contactInitial(const QString& name);

// The rows: per duplicate group a header and its matching members (groups
// without a match give nothing); for the other filters the matching
// contacts sorted by their lower-cased display name.
std::vector<ContactRow> contactRows(const ContactsState& state, ContactFilter filter, const QString& query);

}  // namespace bn
