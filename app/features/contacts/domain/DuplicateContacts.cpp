#include "app/features/contacts/domain/DuplicateContacts.h"

#include <QSet>
#include <unordered_map>

#include "app/features/contacts/domain/ContactKeys.h"

namespace bn {

namespace {

// Union-find over the distinct ids, by index in order of first appearance.
class IdForest {
public:
    void reserve(std::size_t count)
    {
        index_.reserve(count);
        parent_.reserve(count);
    }
    int add(const QString& id)
    {
        const auto [it, inserted] = index_.try_emplace(id, static_cast<int>(parent_.size()));
        if (inserted)
            parent_.push_back(it->second);
        return it->second;
    }
    // Follows the parent links to the root, then points every index on the
    // way (the start included, the root excluded) straight at it.
    int root(int x)
    {
        int top = x;
        while (parent_[top] != top)
            top = parent_[top];
        while (parent_[x] != top) {
            const int next = parent_[x];
            parent_[x] = top;
            x = next;
        }
        return top;
    }
    void attach(int child, int parent) { parent_[child] = parent; }

private:
    std::unordered_map<QString, int> index_;
    std::vector<int> parent_;
};

// The contact's keys in order without repeats: phones first, then e-mails.
QStringList contactKeys(const ContactRecord& contact)
{
    QStringList keys;
    QSet<QString> seen;
    auto add = [&](const std::optional<QString>& key) {
        if (key && !seen.contains(*key)) {
            seen.insert(*key);
            keys.append(*key);
        }
    };
    for (const QString& phone : contact.phones)
        add(normalizedPhone(phone));
    for (const QString& email : contact.emails)
        add(emailKey(email));
    return keys;
}

}  // namespace

std::vector<ContactGroup> duplicateContacts(const std::vector<ContactRecord>& contacts)
{
    IdForest forest;
    forest.reserve(contacts.size());
    std::vector<int> member;  // the forest index of each contact
    member.reserve(contacts.size());
    for (const auto& contact : contacts)
        member.push_back(forest.add(contact.id));

    std::unordered_map<QString, int> owner;  // key -> forest index of the first contact that held it
    owner.reserve(2 * contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        for (const QString& key : contactKeys(contacts[i])) {
            const auto [it, inserted] = owner.try_emplace(key, member[i]);
            if (inserted)
                continue;
            const int mine = forest.root(member[i]);
            const int theirs = forest.root(it->second);
            forest.attach(mine, theirs);
        }
    }

    std::vector<ContactGroup> groups;
    std::unordered_map<int, std::size_t> groupOfRoot;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const int root = forest.root(member[i]);
        const auto [it, inserted] = groupOfRoot.try_emplace(root, groups.size());
        if (inserted)
            groups.emplace_back();
        groups[it->second].push_back(contacts[i]);
    }
    std::erase_if(groups, [](const ContactGroup& group) { return group.size() < 2; });
    return groups;
}

}  // namespace bn
