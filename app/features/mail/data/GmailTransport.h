#pragma once
// One Gmail request with its token: the bearer token goes in the
// Authorization header only (never in an address, a log or a failure), a
// redirect is not followed, each send has a total deadline, a reply larger
// than the limit is cut off, and a 401 is retried once with a fresh token.
//
//   GmailTransport transport(authorization, {.base = gmailProductionBase()});
//   transport.send(gmailMetadataUrl(base, id)).then([](const Result<QJsonObject>& r) { ... });
//
// Statuses: 2xx gives the body, which must be a JSON object; 401 (after the
// retry) or 403 the Gmail failure "access expired"; any other status the
// Gmail failure "couldn't complete" with the status. A time-out, a network
// error, an unreadable or too large reply fails with another Error.
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <memory>
#include <set>

#include "app/core/state/Future.h"
#include "app/core/state/Lifetime.h"
#include "app/features/mail/domain/GmailAuthorization.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace bn {

struct GmailTransportOptions {
    QUrl base;                                  // ends in "/"; https, or http on a loopback address
    std::chrono::milliseconds deadline{30000};  // for the whole of one send
    qint64 maxReplyBytes = 4 * 1024 * 1024;
};

class GmailTransport : public QObject {
    Q_OBJECT
public:
    GmailTransport(std::shared_ptr<GmailAuthorization> authorization, GmailTransportOptions options,
                   QObject* parent = nullptr);
    ~GmailTransport() override;

    const QUrl& base() const { return options_.base; }
    // GET, or a POST without a body ("Content-Length: 0") when `post`.
    Future<QJsonObject> send(const QUrl& url, bool post = false);
    // Aborts every request in flight (they fail) and refuses new ones.
    void close();

private:
    struct Call;
    void sendWithToken(const std::shared_ptr<Call>& call, const QString& token);
    void finish(const std::shared_ptr<Call>& call, QNetworkReply* reply, const QString& token);
    void retry(const std::shared_ptr<Call>& call, const QString& refused);
    Result<QJsonObject> outcome(QNetworkReply& reply, int status) const;

    std::shared_ptr<GmailAuthorization> authorization_;
    GmailTransportOptions options_;
    QNetworkAccessManager* network_;
    std::set<QNetworkReply*> inFlight_;
    AliveFlag alive_;
    bool closed_ = false;
};

}  // namespace bn
