#pragma once
// The mail controller: loads pages of mail for a filter and search, moves up
// to 100 chosen messages to the Trash, undoes the last move and disconnects.
// It loads nothing by itself. Every operation does nothing while another
// runs, completes its future when done and never fails; after each wait it
// stops if the controller was disposed.
//
//   auto mail = container.notifier(mailControllerProvider);
//   mail->load({.filter = MailFilter::Old});
//   mail->load({.more = true});                 // the next page, appended
//   mail->trash({"m1", "m2"}).then(...);
//   mail->undo();
#include <QString>
#include <memory>
#include <optional>
#include <set>

#include "app/core/state/ProviderContainer.h"
#include "app/features/mail/application/MailState.h"
#include "app/features/mail/domain/GmailApi.h"
#include "app/features/mail/domain/GmailAuthorization.h"

namespace bn {

class MailController : public Notifier<MailState> {
public:
    static constexpr int kMaxMove = 100;

    struct LoadOptions {
        std::optional<MailFilter> filter;  // none: the current one
        bool more = false;                 // append the next page
        std::optional<QString> search;     // none: the current one
    };

    // `account` is the connected account's text, none when not connected.
    MailController(std::shared_ptr<GmailApi> api, std::shared_ptr<GmailAuthorization> authorization,
                   std::optional<QString> account);

    Future<void> load(LoadOptions options);
    Future<void> load() { return load(LoadOptions{}); }
    Future<void> trash(const std::set<QString>& ids);
    Future<void> undo();
    Future<void> disconnect();

private:
    void update(const std::function<void(MailState&)>& change);

    std::shared_ptr<GmailApi> api_;
    std::shared_ptr<GmailAuthorization> authorization_;
};

extern const NotifierProvider<MailController> mailControllerProvider;

}  // namespace bn
