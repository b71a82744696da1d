#pragma once
// A small address book to try the contacts screens on: three groups of
// contacts that look like one (the same number written two ways, the same
// address in another case, a chain of three), two contacts with missing
// details and a few that stand alone.
#include <QString>

#include "tools/phonesim/src/ContactsFile.h"

namespace phonesim {

ContactBook sampleContacts();
// Writes sampleContacts() to `path` atomically (making its folder); false when it could not.
bool writeSampleContacts(const QString& path);

}  // namespace phonesim
