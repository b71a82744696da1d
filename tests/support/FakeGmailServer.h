#pragma once
// A Gmail mailbox behind the loopback server: list, metadata, trash and
// untrash as Gmail answers them, a bearer token check (another token gets
// 401), and scripted replies per path that win over the mailbox.
//
//   FakeGmailServer gmail;
//   gmail.add({"m1", "Invoice", "ada@example.com", 12'000'000});
//   gmail.pages = {{"", {"m1", "m2"}, "p2"}, {"p2", {"m3"}, ""}};   // else one page of everything
//   gmail.script("/gmail/v1/users/me/messages/m2", HttpReply::json(404, "{}"));
//   GmailRestApi api(authorization, {.base = gmail.base()});
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <vector>

#include "tests/support/LoopbackHttpServer.h"

namespace bntest {

struct FakeMail {
    QString id;
    QString subject;
    QString from;
    qint64 size = 0;
    QStringList labels = {QStringLiteral("INBOX")};
    qint64 dateMs = 1704067200000;
};

struct FakeMailPage {
    QString token;  // the page token that asks for it ("" for the first page)
    QStringList ids;
    QString next;  // "" for none
};

class FakeGmailServer {
public:
    static inline const QString kPrefix = QStringLiteral("/gmail/v1/users/me/");

    FakeGmailServer();

    QUrl base() const { return server.url(kPrefix); }
    void add(const FakeMail& mail) { mailbox.push_back(mail); }
    FakeMail* find(const QString& id);
    // Answers the next request for `path` (decoded, without the query) with
    // `reply`; several scripts for one path are used in turn, then the mailbox answers.
    void script(const QString& path, const HttpReply& reply) { scripts[path].push_back(reply); }
    // Answers every request for `path` with `reply`.
    void always(const QString& path, const HttpReply& reply) { fixed[path] = reply; }

    std::vector<HttpRequest> requestsTo(const QString& pathSuffix) const;

    LoopbackHttpServer server;
    std::vector<FakeMail> mailbox;
    std::vector<FakeMailPage> pages;
    QString acceptedToken = QStringLiteral("token-1");
    int metadataDelayMs = 0;
    std::map<QString, std::deque<HttpReply>> scripts;
    std::map<QString, HttpReply> fixed;

private:
    HttpReply handle(const HttpRequest& request);
    HttpReply list(const HttpRequest& request) const;
};

}  // namespace bntest
