#pragma once
// The contacts controller: one for the app, watched by the contacts screen
// and the clean screen's contacts tile.
//
//   auto contacts = container.notifier(contactsControllerProvider);
//   contacts->refresh();               // access, then a scan when allowed
//   contacts->scan(true);              // after the consent dialog
//   contacts->open(id);                // then refreshes
//
// Every operation completes when done and never fails; failures become the
// state's message. While a scan runs (busy) every operation does nothing.
// Results that arrive after the controller was disposed are dropped.
#include <QString>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/contacts/application/ContactsState.h"
#include "app/features/contacts/domain/ContactsGateway.h"

namespace bn {

class ContactsController : public Notifier<ContactsState> {
public:
    explicit ContactsController(std::shared_ptr<ContactsGateway> gateway);

    // Asks the access; scans (without asking for permission) when allowed,
    // else shows the access. Does not mark the state busy while it asks; if a
    // scan starts meanwhile, its answer is dropped so it cannot end that scan's busy state.
    Future<void> refresh();
    // Clears the contacts and marks busy, then reads them.
    Future<void> scan(bool request = false);
    // Hands the contact to the host, then refreshes (the user may have
    // changed it there). A failure clears the contacts with a message.
    Future<void> open(const QString& id);

private:
    void publishState(QString access, std::vector<ContactRecord> contacts, bool busy, std::optional<QString> message);

    std::shared_ptr<ContactsGateway> gateway_;
    std::uint64_t scansStarted_ = 0;  // raised by every scan that starts
};

extern const NotifierProvider<ContactsController> contactsControllerProvider;

}  // namespace bn
