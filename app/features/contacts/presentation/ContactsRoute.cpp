/*
 * Pushes a new ContactsScreen onto the page stack around the given widget and hands it the stack's
 * close function as its back action.
 */
#include "app/features/contacts/presentation/ContactsRoute.h"

#include "app/core/widgets/PageStack.h"
#include "app/features/contacts/presentation/ContactsConsentDialog.h"
#include "app/features/contacts/presentation/ContactsScreen.h"

namespace bn {

bool openContacts(QWidget* context, ProviderContainer& container)
{
    return pushClosablePage(context, [&container](std::function<void()> close) {
        return new ContactsScreen(container, {.onBack = std::move(close)});
    });
}

}  // namespace bn
