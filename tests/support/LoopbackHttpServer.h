#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of HTTP clients. It records
// every request (method, raw target, path, ordered decoded parameters with
// repeats, headers, body) and answers through a handler, which may delay,
// stall or redirect. It serves many connections at once and counts how many
// requests were waiting for an answer at the same time.
//
//   LoopbackHttpServer server;
//   server.setHandler([](const HttpRequest& r) { return HttpReply::json(200, R"({"ok":true})"); });
//   QUrl base = server.url("/api/");
//
// A POST without a Content-Length header is answered 411, as Google does.
// Parameters decode "+" as a space, as Google does.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <vector>

namespace bntest {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                      // as sent: path and query, still encoded
    QString path;                           // decoded
    QList<QPair<QString, QString>> params;  // decoded, in order, repeats kept
    QMap<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;

    QString param(const QString& name) const;  // the first value, empty when absent
    QStringList paramNames() const;
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;     // answer after this long
    bool stall = false;  // never answer

    static HttpReply json(int status, const QByteArray& body);
    static HttpReply redirect(const QUrl& location);
    static HttpReply stalled();
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    QUrl url(const QString& path) const;
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    const std::vector<HttpRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // The most requests that waited for an answer at one time.
    int maxConcurrent() const { return maxConcurrent_; }

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpReply& reply);

    QTcpServer server_;
    Handler handler_;
    std::vector<HttpRequest> requests_;
    int waiting_ = 0;
    int maxConcurrent_ = 0;
};

}  // namespace bntest
