/*
 * Plays a Gmail mailbox by turning each request the loopback server receives into a reply. A
 * request passes the token check first, then the queued scripts for its path, then the fixed
 * replies, and reaches the mailbox last. Trash and untrash edit the labels of the stored mail, so
 * later metadata replies show the change. Listing reads the mailbox, or the pages when a test has
 * set them.
 */
#include "tests/support/FakeGmailServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace bntest {

namespace {

QByteArray toJson(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QJsonObject metadata(const FakeMail& mail)
{
    return QJsonObject{
        {"id", mail.id},
        {"labelIds", QJsonArray::fromStringList(mail.labels)},
        {"sizeEstimate", double(mail.size)},
        {"internalDate", QString::number(mail.dateMs)},
        {"payload", QJsonObject{{"headers", QJsonArray{QJsonObject{{"name", "Subject"}, {"value", mail.subject}},
                                                       QJsonObject{{"name", "From"}, {"value", mail.from}},
                                                       QJsonObject{{"name", "Date"}, {"value", "Mon, 1 Jan 2024"}}}}}}};
}

}  // namespace

FakeGmailServer::FakeGmailServer()
{
    server.setHandler([this](const HttpRequest& request) { return handle(request); });
}

FakeMail* FakeGmailServer::find(const QString& id)
{
    // The result points into the vector, so adding mail can leave it dangling; look the mail up
    // again afterwards.
    for (auto& mail : mailbox) {
        if (mail.id == id)
            return &mail;
    }
    return nullptr;
}

std::vector<HttpRequest> FakeGmailServer::requestsTo(const QString& pathSuffix) const
{
    std::vector<HttpRequest> found;
    for (const auto& request : server.requests()) {
        if (request.path.endsWith(pathSuffix))
            found.push_back(request);
    }
    return found;
}

HttpReply FakeGmailServer::handle(const HttpRequest& request)
{
    // Runs before the scripts, so a scripted reply also needs the accepted token.
    if (request.headers.value("authorization") != "Bearer " + acceptedToken.toUtf8())
        return HttpReply::json(401, R"({"error":{"code":401}})");
    // Each script serves one request. With two queued for a path, the third request finds the
    // queue empty and falls through to the fixed reply or the mailbox.
    if (auto queued = scripts.find(request.path); queued != scripts.end() && !queued->second.empty()) {
        HttpReply reply = queued->second.front();
        queued->second.pop_front();
        return reply;
    }
    if (auto always = fixed.find(request.path); always != fixed.end())
        return always->second;
    if (!request.path.startsWith(kPrefix))
        return HttpReply::json(404, R"({"error":{}})");
    const QString rest = request.path.mid(kPrefix.size());
    if (rest == QLatin1String("messages") && request.method == "GET")
        return list(request);
    if (!rest.startsWith(QLatin1String("messages/")))
        return HttpReply::json(404, R"({"error":{}})");
    // 9 is the length of "messages/". A POST to "messages/m1/trash" leaves "m1/trash", split below
    // into id "m1" and action "trash"; a GET keeps the whole rest as the id.
    QString id = rest.mid(9);
    QString action;
    if (request.method == "POST") {
        action = id.section(QLatin1Char('/'), -1);
        id = id.section(QLatin1Char('/'), 0, -2);
    }
    FakeMail* mail = find(id);
    if (!mail)
        return HttpReply::json(404, R"({"error":{"code":404}})");
    if (action.isEmpty()) {
        HttpReply reply = HttpReply::json(200, toJson(metadata(*mail)));
        reply.delayMs = metadataDelayMs;
        return reply;
    }
    // Trashing twice keeps a single TRASH label, because the second call matches neither branch.
    if (action == QLatin1String("trash") && !mail->labels.contains("TRASH"))
        mail->labels.append("TRASH");
    else if (action == QLatin1String("untrash"))
        mail->labels.removeAll("TRASH");
    return HttpReply::json(200, toJson({{"id", mail->id}, {"labelIds", QJsonArray::fromStringList(mail->labels)}}));
}

// Without pages, everything comes in one reply and the page token is ignored. With pages, an
// unknown token gives an empty list, and a page may name ids the mailbox lacks, whose metadata
// then answers 404.
HttpReply FakeGmailServer::list(const HttpRequest& request) const
{
    const QString token = request.param(QStringLiteral("pageToken"));
    QStringList ids;
    QString next;
    if (pages.empty()) {
        for (const auto& mail : mailbox)
            ids.append(mail.id);
    } else {
        for (const auto& page : pages) {
            if (page.token == token) {
                ids = page.ids;
                next = page.next;
            }
        }
    }
    QJsonArray messages;
    for (const QString& id : ids)
        messages.append(QJsonObject{{"id", id}});
    QJsonObject reply{{"messages", messages}};
    // Left out on the last page, which is how a client knows to stop.
    if (!next.isEmpty())
        reply.insert("nextPageToken", next);
    return HttpReply::json(200, toJson(reply));
}

}  // namespace bntest
