// The default of the contacts service provider (ContactsServices.h).
#include "app/features/contacts/application/ContactsServices.h"
#include "app/features/contacts/data/NativeContactsGateway.h"
#include "app/services/HostChannels.h"
#include "base/Logging.h"
#include "protocol/Channels.h"

namespace bn {

const Provider<std::shared_ptr<ContactsGateway>> contactsGatewayProvider{
    "contactsGateway", [](Ref& ref) {
        return std::shared_ptr<ContactsGateway>(
            std::make_shared<NativeContactsGateway>(ref.watch(binaryMessengerProvider)));
    }};

// The media host's "settings" method; it belongs to the media gateway, which
// will offer it as openSettings.
const Provider<std::function<void()>> openAppSettingsProvider{
    "openAppSettings", [](Ref& ref) {
        return std::function<void()>([messenger = ref.watch(binaryMessengerProvider)] {
            invokeHostMethod(messenger, protocol::kMediaChannel, "settings").then([](const Result<engine::Value>& r) {
                if (!r)
                    qCWarning(lcApp) << "The system settings could not be opened:" << r.error().message;
            });
        });
    }};

}  // namespace bn
