#pragma once
// The simulated phone's address book as a JSON file:
//   {"access": "full", "items": [{"id": "1", "name": "Ada", "phones": ["+41 44 123 45 67"], "emails": []}]}
// "access" is the text the contacts channel reports (full, limited, denied,
// unsupported, notDetermined or any other); ids are unique.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ContactItem.h"

namespace phonesim {

struct ContactBook {
    std::string access = "full";
    std::vector<protocol::ContactItem> items;
};

// The largest contacts file read.
inline constexpr std::size_t kContactsFileCap = 8 * 1024 * 1024;

// The book in `json`, or nullopt with one sentence in `error` saying what is wrong.
std::optional<ContactBook> parseContacts(const QByteArray& json, QString* error = nullptr);
// Reads and parses the file at `path`, at most kContactsFileCap bytes.
std::optional<ContactBook> readContactsFile(const QString& path, QString* error = nullptr);
// The book as the file holds it (indented).
QByteArray contactsJson(const ContactBook& book);

}  // namespace phonesim
