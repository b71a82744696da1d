/*
 * Shows one list row for either contacts or Gmail, chosen at construction by a flag that also
 * decides which provider it watches and which screen it opens. State changes only rewrite the
 * subtitle; a click goes through `open`, which pushes a new screen on the enclosing page stack.
 */
#include "app/features/scanner/presentation/clean/ConnectedTool.h"

#include <QLabel>
#include <QPointer>
#include <memory>

#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/contacts/application/ContactsController.h"
#include "app/features/contacts/presentation/ContactsConsentDialog.h"
#include "app/features/contacts/presentation/ContactsScreen.h"
#include "app/features/mail/application/MailController.h"
#include "app/features/mail/presentation/MailScreen.h"

namespace bn {

ConnectedTool::ConnectedTool(ProviderContainer& container, bool contacts, QWidget* parent)
    : ListRow(contacts ? QStringLiteral("contacts_outlined") : QStringLiteral("mail_outline"),
              contacts ? QStringLiteral("Contacts") : QStringLiteral("Gmail"), QString(),
              new AppIcon(QStringLiteral("chevron_right_rounded")), parent),
      container_(container),
      contacts_(contacts)
{
    setObjectName(contacts ? QStringLiteral("contacts-tool") : QStringLiteral("mail-tool"));
    subtitleLabel()->setWordWrap(false);
    connect(this, &ListRow::clicked, this, &ConnectedTool::open);
    if (contacts) {
        // Each row watches only its own controller; the count is shown only while access is
        // allowed.
        container.watch(contactsControllerProvider, this, [this](const auto& state) {
            setSubtitle(state->allowed() ? QString::number(state->contacts.size()) + QStringLiteral(" contacts")
                                         : QStringLiteral("Duplicates & missing details"));
        });
    } else {
        container.watch(mailControllerProvider, this, [this](const auto& state) {
            setSubtitle(state->account ? *state->account : QStringLiteral("Large mail & attachments"));
        });
    }
}

void ConnectedTool::open()
{
    PageStack* stack = PageStack::of(this);
    // Checked before a screen is created, so none is left without an owner.
    if (!stack)
        return;
    // Each screen's back (or close) takes its own page off the stack.
    auto page = std::make_shared<QPointer<QWidget>>();
    // The callback must exist before the screen it closes, so it shares a holder that is filled
    // after construction. The QPointer turns null when the screen is destroyed, which makes a late
    // call harmless.
    const auto close = [page] {
        if (*page)
            closePageOf(*page);
    };
    QWidget* screen = contacts_ ? static_cast<QWidget*>(new ContactsScreen(container_, {.onBack = close}))
                                : static_cast<QWidget*>(new MailScreen(container_, {.close = close}));
    *page = screen;
    stack->push(screen);
}

}  // namespace bn
