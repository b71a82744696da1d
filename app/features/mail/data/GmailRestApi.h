#pragma once
// GmailApi over the Gmail REST interface: a list request, then the metadata
// of the listed ids five at a time (the next five start when all five have
// ended); moves go one message after the other, each after a fresh read.
//
//   auto api = std::make_shared<GmailRestApi>(authorization, GmailTransportOptions{gmailProductionBase()});
//   api->list(MailFilter::Large, std::nullopt, "").then(...);
//   api->close();  // aborts what is in flight
#include <memory>

#include "app/core/state/Lifetime.h"
#include "app/features/mail/data/GmailTransport.h"
#include "app/features/mail/domain/GmailApi.h"

namespace bn {

class GmailRestApi : public GmailApi {
public:
    static constexpr int kMetadataBatch = 5;

    GmailRestApi(std::shared_ptr<GmailAuthorization> authorization, GmailTransportOptions options);
    ~GmailRestApi() override;

    Future<MailPage> list(MailFilter filter, const std::optional<QString>& pageToken, const QString& search) override;
    Future<MailOutcome> move(const std::vector<MailMessage>& messages, bool undo = false) override;
    void close();

private:
    struct Listing;
    struct Moving;
    Future<MailMessage> readMessage(const QString& id);
    void readBatch(const std::shared_ptr<Listing>& listing);
    void moveNext(const std::shared_ptr<Moving>& moving);

    std::unique_ptr<GmailTransport> transport_;
    AliveFlag alive_;
};

}  // namespace bn
