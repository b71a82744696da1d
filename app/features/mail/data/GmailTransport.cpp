/*
 * Carries a request from the address check to a JSON object or an Error. send() gets a token,
 * sendWithToken() starts the exchange under a deadline and a size limit, and finish() hands a
 * first 401 to retry() or completes the promise with what outcome() makes of the reply. Tokens and
 * replies can arrive long after send() has returned, so the later steps look at closed_ or the
 * alive token again before they go on.
 */
#include "app/features/mail/data/GmailTransport.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "app/features/mail/data/GmailRequests.h"
#include "app/features/mail/domain/GmailFailure.h"

namespace bn {

namespace {

Error timedOut() { return Error::io(QStringLiteral("Gmail did not answer in time.")); }
Error unreachable() { return Error::io(QStringLiteral("Gmail could not be reached.")); }
Error closedError() { return Error::io(QStringLiteral("The Gmail connection was closed.")); }
Error tooLarge() { return Error::format(QStringLiteral("Gmail sent a reply that is too large.")); }
Error unreadable() { return Error::format(QStringLiteral("Gmail sent a reply that could not be read.")); }
// Marks set on a reply just before abort(), because the finished signal that follows does not tell
// a time-out or a size cut from an abort by close().
constexpr const char* kTimedOut = "bnTimedOut";
constexpr const char* kTooLarge = "bnTooLarge";

Error refusedBase()
{
    return Error::argument(QStringLiteral("Gmail requests need an https address."), QStringLiteral("base"));
}

}  // namespace

// Shared by both attempts of a request, so `retried` and the one promise outlast the first reply.
struct GmailTransport::Call {
    QUrl url;
    bool post = false;
    bool retried = false;
    Promise<QJsonObject> promise;
};

GmailTransport::GmailTransport(std::shared_ptr<GmailAuthorization> authorization, GmailTransportOptions options,
                               QObject* parent)
    : QObject(parent),
      authorization_(std::move(authorization)),
      options_(std::move(options)),
      network_(new QNetworkAccessManager(this))
{
    // A redirect thus reaches outcome() as a plain status such as 302, and the token does not
    // travel on to another host.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_->setCookieJar(nullptr);
}

GmailTransport::~GmailTransport() { close(); }

void GmailTransport::close()
{
    // closed_ is set first so that an aborted reply is not retried and reports the closed
    // connection. The loop below needs its copy because abort() emits finished, and finish()
    // erases from inFlight_.
    closed_ = true;
    const auto replies = inFlight_;
    for (QNetworkReply* reply : replies)
        reply->abort();
}

Future<QJsonObject> GmailTransport::send(const QUrl& url, bool post)
{
    auto call = std::make_shared<Call>();
    call->url = url;
    call->post = post;
    // These checks come before the token request, so no token is fetched for an address outside
    // the base.
    if (closed_) {
        call->promise.complete(closedError());
    } else if (!isAllowedGmailBase(options_.base) || !options_.base.isParentOf(url)) {
        call->promise.complete(refusedBase());
    } else if (!authorization_) {
        call->promise.complete(gmailFailure(gmail_text::reconnect));
    } else {
        authorization_->token().then([this, call, alive = alive_.token()](const Result<QString>& token) {
            if (!alive)
                call->promise.complete(closedError());
            else if (!token)
                call->promise.complete(token.error());
            else
                sendWithToken(call, token.value());
        });
    }
    return call->promise.future();
}

void GmailTransport::sendWithToken(const std::shared_ptr<Call>& call, const QString& token)
{
    if (closed_) {
        call->promise.complete(closedError());
        return;
    }
    QNetworkRequest request(call->url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = nullptr;
    if (call->post) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = network_->post(request, QByteArray());
    } else {
        reply = network_->get(request);
    }
    inFlight_.insert(reply);

    // The deadline covers the whole exchange, not only silence.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    deadline->start(options_.deadline);
    const qint64 limit = options_.maxReplyBytes;
    // The body is not read until the reply has finished, so bytesAvailable() is all that has
    // arrived so far. A Content-Length over the limit ends the reply early; without that header
    // the received bytes decide.
    auto checkSize = [reply, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->bytesAvailable() > limit || (length.isValid() && length.toLongLong() > limit)) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    // The token goes along so that retry() drops the very one Gmail refused.
    connect(reply, &QNetworkReply::finished, this, [this, call, reply, token] { finish(call, reply, token); });
}

void GmailTransport::finish(const std::shared_ptr<Call>& call, QNetworkReply* reply, const QString& token)
{
    inFlight_.erase(reply);
    reply->deleteLater();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    // A second 401 finds `retried` set and goes to outcome() as access expired. A timed-out or
    // closed call is not tried again.
    if (status == 401 && !call->retried && !closed_ && !reply->property(kTimedOut).toBool()) {
        call->retried = true;
        retry(call, token);
        return;
    }
    call->promise.complete(outcome(*reply, status));
}

void GmailTransport::retry(const std::shared_ptr<Call>& call, const QString& refused)
{
    auto alive = alive_.token();
    // The result of invalidate() is ignored: a new token is asked for even when dropping the old
    // one failed.
    authorization_->invalidate(refused).then([this, call, alive](const Result<void>&) {
        if (!alive) {
            call->promise.complete(closedError());
            return;
        }
        authorization_->token().then([this, call, alive](const Result<QString>& fresh) {
            if (!alive)
                call->promise.complete(closedError());
            else if (!fresh)
                call->promise.complete(fresh.error());
            else
                sendWithToken(call, fresh.value());
        });
    });
}

Result<QJsonObject> GmailTransport::outcome(QNetworkReply& reply, int status) const
{
    // The marks are read before the status, since an aborted reply may already carry a 200.
    if (reply.property(kTimedOut).toBool())
        return timedOut();
    if (reply.property(kTooLarge).toBool())
        return tooLarge();
    if (closed_)
        return closedError();
    if (status >= 200 && status <= 299) {
        // One byte over the limit is asked for: with 4194304 allowed, getting 4194305 proves the
        // body too large without reading the rest.
        const QByteArray body = reply.read(options_.maxReplyBytes + 1);
        if (body.size() > options_.maxReplyBytes)
            return tooLarge();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return unreadable();
        return document.object();
    }
    if (status == 401 || status == 403)
        return gmailFailure(gmail_text::accessExpired);
    // Status 0 stands for no HTTP answer, so only a real status is put into the failure.
    if (status != 0)
        return gmailFailure(gmail_text::tryAgain, status);
    return unreachable();
}

}  // namespace bn
