/*
 * Finds contacts that look alike in an in-memory address book, and merges or deletes contacts
 * there. Phones and e-mails are reduced to comparison keys; matchingContacts looks for keys two
 * contacts share, and mergeContacts uses the same keys to avoid adding a value the kept contact
 * already has. The two editing functions look contacts up by id and return false when an id is
 * unknown.
 */
#include "tools/phonesim/src/ContactBookEdits.h"

#include <QString>
#include <algorithm>
#include <set>

namespace phonesim {

namespace {

// Keeps the digits only and drops a leading 00, so "+49 30 1234" and "0049 30 1234" both give
// "phone:49301234". A number in national form, "030 1234", gives "phone:0301234" and does not
// match them. Without digits the key is empty.
std::string phoneKey(const std::string& phone)
{
    std::string digits;
    for (const char c : phone)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    if (digits.rfind("00", 0) == 0)
        digits.erase(0, 2);
    return digits.empty() ? std::string() : "phone:" + digits;
}

std::string emailKey(const std::string& email)
{
    const QString address = QString::fromStdString(email).trimmed().toLower();
    return address.isEmpty() ? std::string() : "email:" + address.toStdString();
}

std::set<std::string> keysOf(const protocol::ContactItem& item)
{
    std::set<std::string> keys;
    for (const auto& phone : item.phones)
        keys.insert(phoneKey(phone));
    for (const auto& email : item.emails)
        keys.insert(emailKey(email));
    // An empty key stands for a value with nothing to compare; left in, it would make unrelated
    // contacts match.
    keys.erase(std::string());
    return keys;
}

auto findContact(ContactBook& book, const std::string& id)
{
    return std::find_if(book.items.begin(), book.items.end(), [&](const auto& item) { return item.id == id; });
}

bool blank(const std::string& name) { return QString::fromStdString(name).trimmed().isEmpty(); }

// Appends the values of `from` whose key (or text, when it has none) `to` does not hold yet.
void addMissing(std::vector<std::string>& to, const std::vector<std::string>& from,
                std::string (*key)(const std::string&))
{
    for (const auto& value : from) {
        // The target grows as values are added, so repeats within the source are dropped as well.
        const bool held = std::any_of(to.begin(), to.end(), [&](const auto& own) {
            return key(value).empty() ? own == value : key(own) == key(value);
        });
        if (!held)
            to.push_back(value);
    }
}

}  // namespace

std::vector<protocol::ContactItem> matchingContacts(const ContactBook& book, const std::string& id)
{
    const auto self =
        std::find_if(book.items.begin(), book.items.end(), [&](const auto& item) { return item.id == id; });
    if (self == book.items.end())
        return {};
    const std::set<std::string> keys = keysOf(*self);
    std::vector<protocol::ContactItem> out;
    for (const auto& item : book.items) {
        if (item.id == id)
            continue;
        const std::set<std::string> theirs = keysOf(item);
        if (std::any_of(theirs.begin(), theirs.end(), [&](const auto& key) { return keys.count(key) > 0; }))
            out.push_back(item);
    }
    return out;
}

bool mergeContacts(ContactBook& book, const std::string& keep, const std::vector<std::string>& others)
{
    if (findContact(book, keep) == book.items.end())
        return false;
    // All ids are checked before the first change, so a refusal leaves the book as it was.
    for (const auto& id : others)
        if (id == keep || findContact(book, id) == book.items.end())
            return false;
    for (const auto& id : others) {
        const auto other = findContact(book, id);
        if (other == book.items.end())
            continue;  // named twice
        // Erasing can invalidate iterators into the book, so the contact is moved out first and
        // the kept one is looked up again afterwards.
        protocol::ContactItem taken = std::move(*other);
        book.items.erase(other);
        auto kept = findContact(book, keep);
        addMissing(kept->phones, taken.phones, phoneKey);
        addMissing(kept->emails, taken.emails, emailKey);
        // Once one contact has supplied a name, later ones no longer replace it.
        if (blank(kept->name) && !blank(taken.name))
            kept->name = taken.name;
    }
    return true;
}

bool deleteContact(ContactBook& book, const std::string& id)
{
    const auto item = findContact(book, id);
    if (item == book.items.end())
        return false;
    book.items.erase(item);
    return true;
}

}  // namespace phonesim
