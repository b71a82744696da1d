// Duplicate-contact grouping at 10,000 and 100,000 contacts: time, keys and
// peak memory, to show the grouping stays linear in the number of keys.
//
//   bench-contact-grouping [contacts...]     (default: 10000 100000)
#include <sys/resource.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <random>

#include "app/features/contacts/domain/DuplicateContacts.h"

namespace {

// Contacts with one or two phones and an e-mail; about one in ten shares a
// phone or an address with an earlier contact.
std::vector<bn::ContactRecord> makeContacts(int count)
{
    std::mt19937 random(42);
    std::vector<bn::ContactRecord> contacts;
    contacts.reserve(count);
    for (int i = 0; i < count; ++i) {
        bn::ContactRecord c;
        c.id = QString::number(i);
        c.name = QStringLiteral("Person %1").arg(i);
        const int phoneOwner = (random() % 10 == 0 && i > 0) ? int(random() % i) : i;
        const int mailOwner = (random() % 20 == 0 && i > 0) ? int(random() % i) : i;
        c.phones.append(QStringLiteral("+41 44 %1").arg(1000000 + phoneOwner));
        if (i % 3 == 0)
            c.phones.append(QStringLiteral("(555) %1 ext. %2").arg(2000000 + i).arg(i % 90 + 10));
        c.emails.append(QStringLiteral("Person.%1@Example.org").arg(mailOwner));
        contacts.push_back(std::move(c));
    }
    return contacts;
}

long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};
    std::printf("%10s %10s %10s %12s %12s %14s\n", "contacts", "keys", "groups", "ms", "ns/key", "peak RSS MiB");
    for (const int size : sizes) {
        const auto contacts = makeContacts(size);
        std::size_t keys = 0;
        for (const auto& c : contacts)
            keys += std::size_t(c.phones.size() + c.emails.size());
        const auto start = std::chrono::steady_clock::now();
        const auto groups = bn::duplicateContacts(contacts);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
        std::printf("%10d %10zu %10zu %12.1f %12.1f %14.1f\n", size, keys, groups.size(), ms, ms * 1e6 / double(keys),
                    double(maxRssKb()) / 1024.0);
    }
    return 0;
}
