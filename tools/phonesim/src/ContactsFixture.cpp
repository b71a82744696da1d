/*
 * Builds a fixed address book in memory and writes it out as a contacts file, in the form
 * contactsJson() gives.
 */
#include "tools/phonesim/src/ContactsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/AtomicFile.h"

namespace phonesim {

// Contacts 1 and 5 share a number written with +41 and 0041; 2 and 7 share an address once case
// and the leading space are ignored. In the chain, 3 and 9 share a number and 9 and 12 an address,
// while 3 and 12 have nothing in common directly. Changing one detail can break a group.
ContactBook sampleContacts()
{
    return {"full",
            {
                {"1", "Ada Lovelace", {"+41 44 123 45 67"}, {"ada@example.org"}},
                {"2", "Grace Hopper", {}, {"grace@example.com"}},
                {"3", "Alan Turing", {"+44 20 7946 0018"}, {}},
                {"4", "Katherine Johnson", {"+1 757 555 0142"}, {"katherine@example.com"}},
                {"5", "Ada L.", {"0041 44 123 45 67"}, {"ada.lovelace@example.com"}},
                {"6", "", {"+49 30 901820"}, {}},
                {"7", "Grace Hopper (work)", {"+1 202 555 0199"}, {" Grace@Example.COM"}},
                {"8", "Edsger Dijkstra", {}, {"edsger@example.nl"}},
                {"9", "A. Turing", {"+44 (20) 7946-0018"}, {"alan@example.net"}},
                {"10", "Bob", {}, {}},
                {"11", "Barbara Liskov", {"+1 617 555 0175"}, {}},
                {"12", "Alan M. Turing", {}, {"alan@example.net"}},
                {"13", "Margaret Hamilton", {}, {"margaret@example.com"}},
            }};
}

bool writeSampleContacts(const QString& path)
{
    // The result is not looked at: without the folder the write below fails and gives false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray json = contactsJson(sampleContacts());
    return !bn::fs::writeFileAtomically(QFile::encodeName(path).toStdString(),
                                        std::string_view(json.constData(), std::size_t(json.size())), {.mode = 0644});
}

}  // namespace phonesim
