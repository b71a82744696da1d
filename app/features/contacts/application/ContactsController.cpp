/*
 * Turns gateway replies into published contact states. refresh asks for the access and goes on to
 * scan when that access allows reading, and open goes back through refresh once the gateway
 * reports success. The scan counter, shared by all three, lets a late access answer or a late open
 * failure notice that a scan has started since it was requested.
 */
#include "app/features/contacts/application/ContactsController.h"

#include "app/features/contacts/application/ContactsServices.h"
#include "protocol/ContactsMethods.h"

namespace bn {

const NotifierProvider<ContactsController> contactsControllerProvider{
    "contactsController",
    [](Ref& ref) { return std::make_shared<ContactsController>(ref.read(contactsGatewayProvider)); }};

ContactsController::ContactsController(std::shared_ptr<ContactsGateway> gateway)
    : Notifier(std::make_shared<const ContactsState>(ContactsState::initial())),
      gateway_(std::move(gateway))
{}

void ContactsController::publishState(QString access, std::vector<ContactRecord> contacts, bool busy,
                                      std::optional<QString> message)
{
    setState(ContactsState::make(std::move(access), std::move(contacts), busy, std::move(message)));
}

Future<void> ContactsController::refresh()
{
    if (state()->busy)
        return Future<void>::ready(ok());
    PromiseGuard<void> done(ok());
    // Comparing a counter rather than the busy flag also catches a scan that began and finished
    // while the access was being asked: 3 here and 4 in the reply drops the answer, so it cannot
    // overwrite newer contacts.
    const auto scansBefore = scansStarted_;
    gateway_->access().then(aliveToken(), [this, done, scansBefore](const Result<QString>& access) {
        if (scansStarted_ != scansBefore) {
            done.complete(ok());
            return;
        }
        if (!access) {
            publishState(QString::fromLatin1(protocol::contacts_access::unsupported), {}, false,
                         contacts_message::unavailable);
            done.complete(ok());
            return;
        }
        if (!allowsContacts(access.value())) {
            publishState(access.value(), {}, false, std::nullopt);
            done.complete(ok());
            return;
        }
        scan(false).then([done](const Result<void>&) { done.complete(ok()); });
    });
    return done.future();
}

Future<void> ContactsController::scan(bool request)
{
    if (state()->busy)
        return Future<void>::ready(ok());
    // Raised only past the busy check, so a call that is turned away does not make pending replies
    // stale.
    ++scansStarted_;
    // The last known access is carried over, so a failed read still has one to publish.
    publishState(state()->access, {}, true, std::nullopt);
    PromiseGuard<void> done(ok());
    gateway_->scan(request).then(aliveToken(), [this, done](const Result<ContactSnapshot>& snapshot) {
        if (snapshot)
            publishState(snapshot->access, snapshot->items, false, std::nullopt);
        else
            publishState(state()->access, {}, false, contacts_message::readFailed);
        done.complete(ok());
    });
    return done.future();
}

Future<void> ContactsController::open(const QString& id)
{
    if (state()->busy)
        return Future<void>::ready(ok());
    PromiseGuard<void> done(ok());
    const auto scansBefore = scansStarted_;
    gateway_->open(id).then(aliveToken(), [this, done, scansBefore](const Result<void>& opened) {
        if (opened) {
            refresh().then([done](const Result<void>&) { done.complete(ok()); });
            return;
        }
        // If a scan has started since, its state stays and this failure is not shown.
        if (scansStarted_ == scansBefore)
            publishState(state()->access, {}, false, contacts_message::openFailed);
        done.complete(ok());
    });
    return done.future();
}

}  // namespace bn
