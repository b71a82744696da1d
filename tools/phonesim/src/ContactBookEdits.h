#pragma once
// What the simulated phone's own contacts application can do to its address
// book: find the contacts that look like one, merge them, delete one. The
// app never asks for these; a person does them in the contact dialog the
// "open" method shows.
#include <string>
#include <vector>

#include "tools/phonesim/src/ContactsFile.h"

namespace phonesim {

// The other contacts that share a phone number (same digits, a leading "00"
// or "+" aside) or an e-mail address (trimmed, any case) with `id`, in book order.
std::vector<protocol::ContactItem> matchingContacts(const ContactBook& book, const std::string& id);

// Folds the contacts `others` into `keep`: `keep` gains their phones and
// e-mails it does not hold yet (in their order) and, when its own name is
// blank, the first non-blank name; the others leave the book. False, and
// nothing changed, when `keep` or one of `others` is not in the book or
// `others` names `keep`.
bool mergeContacts(ContactBook& book, const std::string& keep, const std::vector<std::string>& others);

// Removes the contact; false when it is not in the book.
bool deleteContact(ContactBook& book, const std::string& id);

}  // namespace phonesim
