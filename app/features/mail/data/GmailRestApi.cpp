/*
 * Turns a listing or a move into a chain of Gmail requests over one transport. A listing gets a
 * page of ids, then readBatch() reads their metadata and calls itself until the ids run out;
 * moveNext() reads, checks and moves one message before it takes the next. The progress of each
 * operation sits in a shared Listing or Moving held by its callbacks, so overlapping operations do
 * not mix. alive_ tells a late callback whether it may start more work on this object.
 */
#include "app/features/mail/data/GmailRestApi.h"

#include <algorithm>

#include "app/features/mail/data/GmailReplies.h"
#include "app/features/mail/data/GmailRequests.h"
#include "app/features/mail/domain/GmailFailure.h"

namespace bn {

// `read` runs parallel to `ids`, so the page keeps the order of the listing whatever order the
// replies come in.
struct GmailRestApi::Listing {
    QStringList ids;
    std::optional<QString> nextPageToken;
    int next = 0;                                  // index of the first id of the next batch
    std::vector<std::optional<MailMessage>> read;  // per id; none when skipped
    Promise<MailPage> promise;
};

struct GmailRestApi::Moving {
    std::vector<MailMessage> messages;
    bool undo = false;
    std::size_t next = 0;
    MailOutcome outcome;
    Promise<MailOutcome> promise;
};

GmailRestApi::GmailRestApi(std::shared_ptr<GmailAuthorization> authorization, GmailTransportOptions options)
    : transport_(std::make_unique<GmailTransport>(std::move(authorization), std::move(options)))
{}

GmailRestApi::~GmailRestApi()
{
    // The flag dies before close(): aborting runs the waiting callbacks, which then complete their
    // promises instead of starting more requests on an object being destroyed.
    alive_.kill();
    close();
}

void GmailRestApi::close() { transport_->close(); }

Future<MailMessage> GmailRestApi::readMessage(const QString& id)
{
    Promise<MailMessage> promise;
    transport_->send(gmailMetadataUrl(transport_->base(), id)).then([promise, id](const Result<QJsonObject>& reply) {
        if (!reply)
            promise.complete(reply.error());
        else
            promise.complete(readMailMessage(reply.value(), id));
    });
    return promise.future();
}

Future<MailPage> GmailRestApi::list(MailFilter filter, const std::optional<QString>& pageToken, const QString& search)
{
    auto listing = std::make_shared<Listing>();
    transport_->send(gmailListUrl(transport_->base(), filter, pageToken, search))
        .then([this, listing, alive = alive_.token()](const Result<QJsonObject>& reply) {
            Result<MailListReply> page =
                reply ? readMailListReply(reply.value()) : Result<MailListReply>(reply.error());
            if (!page) {
                listing->promise.complete(page.error());
                return;
            }
            listing->ids = page->ids;
            listing->nextPageToken = page->nextPageToken;
            listing->read.resize(listing->ids.size());
            if (alive)
                readBatch(listing);
            else
                listing->promise.complete(Error::io(QStringLiteral("The Gmail connection was closed.")));
        });
    return listing->promise.future();
}

void GmailRestApi::readBatch(const std::shared_ptr<Listing>& listing)
{
    // With 12 ids the batches are 0-4, 5-9 and 10-11; the fourth call finds start and end both 12
    // and delivers the page. An empty listing is delivered on the first call.
    const int start = listing->next;
    const int end = std::min<int>(start + kMetadataBatch, listing->ids.size());
    if (start >= end) {
        MailPage page;
        page.nextPageToken = listing->nextPageToken;
        for (const auto& message : listing->read) {
            // Labels are judged on the metadata just read, so a page can hold fewer messages than
            // ids, even none while nextPageToken is set.
            if (message && !message->isProtected() && !message->inTrash())
                page.messages.push_back(*message);
        }
        listing->promise.complete(std::move(page));
        return;
    }
    // The new position and the full count are set before the first read, so a reply that comes at
    // once cannot end the batch early or repeat it.
    listing->next = end;
    auto pending = std::make_shared<int>(end - start);
    auto failures = std::make_shared<std::vector<std::optional<Error>>>(end - start);
    for (int i = start; i < end; ++i) {
        readMessage(listing->ids[i])
            .then([this, listing, pending, failures, i, start,
                   alive = alive_.token()](const Result<MailMessage>& message) {
                if (message)
                    listing->read[i] = message.value();
                else if (gmailFailureStatus(message.error()) != 404)  // deleted since listed: skipped
                    (*failures)[i - start] = message.error();
                if (--*pending > 0)
                    return;
                // One failure fails the whole page, and the first in id order is reported, not the
                // first to arrive: in batch 5-9, id 7 has slot 2.
                for (const auto& failure : *failures) {
                    if (failure) {
                        listing->promise.complete(*failure);
                        return;
                    }
                }
                if (alive)
                    readBatch(listing);
                else
                    listing->promise.complete(Error::io(QStringLiteral("The Gmail connection was closed.")));
            });
    }
}

Future<MailOutcome> GmailRestApi::move(const std::vector<MailMessage>& messages, bool undo)
{
    auto moving = std::make_shared<Moving>();
    moving->messages = messages;
    moving->undo = undo;
    moveNext(moving);
    return moving->promise.future();
}

void GmailRestApi::moveNext(const std::shared_ptr<Moving>& moving)
{
    if (moving->next >= moving->messages.size()) {
        moving->promise.complete(moving->outcome);
        return;
    }
    const MailMessage given = moving->messages[moving->next++];
    // If this object goes while the second of 5 messages is under way, next is 2: that message is
    // counted by its own step and the other 3 are added here.
    auto goOn = [this, moving, alive = alive_.token()] {
        if (alive) {
            moveNext(moving);
            return;
        }
        // Closed: what was not tried is left as it was.
        moving->outcome.unchanged += static_cast<int>(moving->messages.size() - moving->next);
        moving->next = moving->messages.size();
        moving->promise.complete(moving->outcome);
    };
    readMessage(given.id).then([this, moving, given, goOn](const Result<MailMessage>& fresh) {
        // The target is the Trash for a move and anywhere outside it for `undo`; a message already
        // there needs no request.
        const bool atTarget = fresh && (moving->undo ? !fresh->inTrash() : fresh->inTrash());
        if (!fresh || fresh->isProtected() || fresh->fingerprint() != given.fingerprint() || atTarget) {
            ++moving->outcome.unchanged;
            goOn();
            return;
        }
        transport_->send(gmailMoveUrl(transport_->base(), given.id, moving->undo), true)
            .then([moving, given, goOn](const Result<QJsonObject>& reply) {
                // A failed reply leaves open whether Gmail did the move, so it counts as
                // unconfirmed, not unchanged, and the run goes on.
                if (reply && confirmsMailMove(reply.value(), given.id, moving->undo))
                    moving->outcome.moved.push_back(given);
                else
                    ++moving->outcome.unconfirmed;
                goOn();
            });
    });
}

}  // namespace bn
