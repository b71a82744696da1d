/*
 * Looks up a listed message by id; the pointer refers into items, so it must not outlive that
 * state.
 */
#include "app/features/mail/application/MailState.h"

#include <algorithm>

namespace bn {

const MailMessage* MailState::item(const QString& id) const
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const MailMessage& m) { return m.id == id; });
    return found == items.end() ? nullptr : &*found;
}

}  // namespace bn
