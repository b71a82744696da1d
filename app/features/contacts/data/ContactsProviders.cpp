// The default of the contacts service provider (ContactsServices.h).
#include "app/features/contacts/application/ContactsServices.h"
#include "app/features/contacts/data/NativeContactsGateway.h"
#include "app/services/HostChannels.h"

namespace bn {

const Provider<std::shared_ptr<ContactsGateway>> contactsGatewayProvider{
    "contactsGateway", [](Ref& ref) {
        return std::shared_ptr<ContactsGateway>(std::make_shared<NativeContactsGateway>(ref.watch(binaryMessengerProvider)));
    }};

}  // namespace bn
