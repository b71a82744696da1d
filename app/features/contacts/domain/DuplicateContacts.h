#pragma once
// Groups of contacts that share a phone number or an e-mail address,
// directly or through a chain of other contacts.
#include <vector>

#include "app/features/contacts/domain/ContactRecord.h"

namespace bn {

using ContactGroup = std::vector<ContactRecord>;

// Union of contacts over their keys (ContactKeys.h), phones before e-mails,
// each key once per contact. The first contact that holds a key owns it for
// good; a later contact with that key puts its tree under the owner's root
// (no rank rule). Records with the same id are one member of the union.
// Groups are ordered by their first member and keep input order inside;
// only groups of two or more are returned. Linear in the number of keys.
std::vector<ContactGroup> duplicateContacts(const std::vector<ContactRecord>& contacts);

}  // namespace bn
