/*
 * Pushes a new MailScreen as a closable page and hands it the page's close function, which its
 * back button calls.
 */
#include "app/features/mail/presentation/MailRoute.h"

#include "app/core/widgets/PageStack.h"
#include "app/features/mail/presentation/MailScreen.h"

namespace bn {

bool openMail(QWidget* context, ProviderContainer& container)
{
    return pushClosablePage(context, [&container](std::function<void()> close) {
        return new MailScreen(container, {.close = std::move(close)});
    });
}

}  // namespace bn
