/*
 * Runs the mail operations against the Gmail API and publishes each step as a new MailState. An
 * operation checks its preconditions, sets busy, starts the request, and clears busy in the
 * callback together with the result. That one flag keeps operations from overlapping, so a path
 * that left it set would block all later ones. Failures reach the screen as the state's message,
 * while the returned future completes with success.
 */
#include "app/features/mail/application/MailController.h"

#include <algorithm>

#include "app/features/mail/application/MailMessages.h"
#include "app/features/mail/application/MailServices.h"

namespace bn {

namespace {

Future<void> done() { return Future<void>::ready(ok()); }

bool listedIn(const std::vector<MailMessage>& messages, const QString& id)
{
    return std::any_of(messages.begin(), messages.end(), [&](const MailMessage& m) { return m.id == id; });
}

// Each id keeps the place of its first appearance and the value of its last.
std::vector<MailMessage> mergeById(std::vector<MailMessage> base, const std::vector<MailMessage>& page)
{
    // With base [a, b] and a page [b2, c], where b2 is a newer b, the result is [a, b2, c].
    // Repeats inside the page itself collapse in the same way.
    for (const MailMessage& message : page) {
        auto found = std::find_if(base.begin(), base.end(), [&](const MailMessage& m) { return m.id == message.id; });
        if (found == base.end())
            base.push_back(message);
        else
            *found = message;
    }
    return base;
}

}  // namespace

const NotifierProvider<MailController> mailControllerProvider{
    "mailController", [](Ref& ref) {
        // Only the account's email text is passed on. Without an account the state holds none, and
        // load and trash return at once.
        const auto account = ref.watch(mailAccountProvider);
        return std::make_shared<MailController>(ref.watch(gmailApiProvider), ref.watch(gmailAuthorizationProvider),
                                                account ? std::optional<QString>(account->email) : std::nullopt);
    }};

MailController::MailController(std::shared_ptr<GmailApi> api, std::shared_ptr<GmailAuthorization> authorization,
                               std::optional<QString> account)
    : Notifier(std::make_shared<const MailState>(MailState{.account = std::move(account)})),
      api_(std::move(api)),
      authorization_(std::move(authorization))
{}

// Changes a copy and publishes it, so a snapshot an operation took earlier stays as it was. The
// change runs before this returns, which is why callers may capture locals by reference.
void MailController::update(const std::function<void(MailState&)>& change)
{
    MailState next = *state();
    change(next);
    setState(std::move(next));
}

Future<void> MailController::load(LoadOptions options)
{
    const auto current = state();
    // Asking for more without a page token is refused; the request would otherwise fetch the first
    // page again.
    if (current->busy || !current->account || (options.more && !current->next) || !api_)
        return done();
    const MailFilter filter = options.filter.value_or(current->filter);
    const QString search = options.search.value_or(current->search);
    const std::optional<QString> pageToken = options.more ? current->next : std::nullopt;
    const bool more = options.more;
    update([&](MailState& s) {
        // A new list drops the old items and token before the request, so if it fails the list
        // stays empty. A failed request for more keeps both, and the same page can be asked for
        // again.
        if (!more) {
            s.items.clear();
            s.next.reset();
        }
        s.busy = true;
        s.filter = filter;
        s.search = search;
        s.message.reset();
    });

    Promise<void> finished;
    // The token is tested before the controller is touched, since it may be gone when the reply
    // arrives. The future completes either way, so a waiting caller is not left hanging.
    api_->list(filter, pageToken, search).then([this, finished, alive = aliveToken()](const Result<MailPage>& page) {
        if (alive) {
            update([&](MailState& s) {
                s.busy = false;
                if (page) {
                    s.items = mergeById(s.items, page->messages);
                    s.next = page->nextPageToken;
                } else {
                    s.message = mailLoadFailureText(page.error());
                }
            });
        }
        finished.complete(ok());
    });
    return finished.future();
}

Future<void> MailController::trash(const std::set<QString>& ids)
{
    const auto current = state();
    if (current->busy || !current->account || ids.empty() || ids.size() > std::size_t(kMaxMove) || !api_)
        return done();
    // One id that is not listed, is protected or is already in the Trash cancels the whole move,
    // before any request is sent.
    for (const QString& id : ids) {
        const MailMessage* message = current->item(id);
        if (!message || message->isProtected() || message->inTrash())
            return done();
    }
    std::vector<MailMessage> chosen;
    // Walking the items rather than the ids gives the API full messages in list order.
    for (const MailMessage& message : current->items) {
        if (ids.count(message.id))
            chosen.push_back(message);
    }
    update([](MailState& s) {
        s.busy = true;
        s.message.reset();
        // The previous move stops being undoable as soon as a new one starts, even if the new one
        // then fails.
        s.undo.clear();
    });

    Promise<void> finished;
    api_->move(chosen).then([this, finished, alive = aliveToken()](const Result<MailOutcome>& result) {
        if (alive) {
            // An error counts as an outcome with nothing moved: the list stays as it is and the
            // message begins "0 moved to Trash."
            const MailOutcome outcome = result ? result.value() : MailOutcome{};
            update([&](MailState& s) {
                s.busy = false;
                std::erase_if(s.items, [&](const MailMessage& m) { return listedIn(outcome.moved, m.id); });
                s.undo = outcome.moved;
                s.message = mailTrashText(outcome);
            });
        }
        finished.complete(ok());
    });
    return finished.future();
}

Future<void> MailController::undo()
{
    const auto current = state();
    if (current->busy || current->undo.empty() || !api_)
        return done();
    update([](MailState& s) {
        s.busy = true;
        s.message.reset();
    });

    Promise<void> finished;
    api_->move(current->undo, true).then([this, finished, alive = aliveToken()](const Result<MailOutcome>& result) {
        if (!alive) {
            finished.complete(ok());
            return;
        }
        const MailOutcome outcome = result ? result.value() : MailOutcome{};
        update([&](MailState& s) {
            s.busy = false;
            // Messages that were not restored stay here for another try: if 2 of 3 come back, 1
            // remains.
            std::erase_if(s.undo, [&](const MailMessage& m) { return listedIn(outcome.moved, m.id); });
        });
        // busy must already be cleared, or this load would return at once. It starts again at the
        // first page and clears the message, so the restore sentence is set after it.
        load().then([this, finished, alive, outcome](const Result<void>&) {
            if (alive)
                update([&](MailState& s) { s.message = mailRestoreText(outcome); });
            finished.complete(ok());
        });
    });
    return finished.future();
}

Future<void> MailController::disconnect()
{
    if (state()->busy)
        return done();
    // The account, items and undo list are dropped before the answer arrives. A failed disconnect
    // does not bring them back; it only adds a sentence to the empty state.
    setState(MailState{.busy = true});
    Promise<void> finished;
    auto disconnected = authorization_ ? authorization_->disconnect() : Future<void>::ready(ok());
    disconnected.then([this, finished, alive = aliveToken()](const Result<void>& result) {
        if (alive) {
            MailState initial;
            if (!result)
                initial.message = mail_text::disconnectFailed;
            setState(std::move(initial));
        }
        finished.complete(ok());
    });
    return finished.future();
}

}  // namespace bn
