#pragma once
// The state of the mail screen, kept by the mail controller.
#include <QString>
#include <optional>
#include <vector>

#include "app/features/mail/domain/MailFilter.h"
#include "app/features/mail/domain/MailMessage.h"

namespace bn {

struct MailState {
    std::optional<QString> account;  // the connected account as shown; none: not connected
    std::optional<QString> next;     // page token of the next page
    std::optional<QString> message;  // the last outcome or error sentence
    std::vector<MailMessage> items;  // the listed mail
    std::vector<MailMessage> undo;   // the last move to the Trash that can still be moved back
    bool busy = false;
    MailFilter filter = MailFilter::Large;
    QString search;

    // The listed message with `id`, else null.
    const MailMessage* item(const QString& id) const;
};

}  // namespace bn
