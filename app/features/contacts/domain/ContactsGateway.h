#pragma once
// The contacts feature's only way to the phone host. Every operation answers
// once, later, on the main thread; nothing throws. A host without the
// contacts channel answers every call with ErrorKind::NotImplemented.
#include <QString>

#include "app/core/state/Future.h"
#include "app/features/contacts/domain/ContactRecord.h"

namespace bn {

class ContactsGateway {
public:
    virtual ~ContactsGateway() = default;
    // The host's access text; a null or non-text reply is a Type error.
    virtual Future<QString> access() = 0;
    // Reads the contacts. `request` is true only after the user agreed in the
    // app's consent dialog: the host may then ask the system for permission.
    // Any null, wrong type or missing key anywhere in the reply fails the whole scan.
    virtual Future<ContactSnapshot> scan(bool request) = 0;
    // Asks the host to show the contact in the system's contacts application.
    virtual Future<void> open(const QString& id) = 0;
};

}  // namespace bn
