#pragma once
// The Gmail mailbox as the mail controller uses it.
#include <QString>
#include <optional>
#include <vector>

#include "app/core/state/Future.h"
#include "app/features/mail/domain/MailFilter.h"
#include "app/features/mail/domain/MailMessage.h"

namespace bn {

class GmailApi {
public:
    virtual ~GmailApi() = default;
    // One page of the filter's mail matching `search`, without protected or
    // trashed messages. Fails with a Gmail failure, or another Error for a
    // time-out, a network error or an unreadable reply.
    virtual Future<MailPage> list(MailFilter filter, const std::optional<QString>& pageToken,
                                  const QString& search) = 0;
    // Moves each message to the Trash (or back, for `undo`) after reading it
    // again; one that changed since it was listed is left alone. Never fails
    // as a whole.
    virtual Future<MailOutcome> move(const std::vector<MailMessage>& messages, bool undo = false) = 0;
};

}  // namespace bn
