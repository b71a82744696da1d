/*
 * Reads HTTP requests from local sockets, records them and writes back what the handler returns.
 * Bytes gather per socket until a whole request is there; readFrom() then parses it, stores it,
 * asks the handler and sets a timer that leads to answer(). Everything runs on the event loop of
 * the owning thread, so a test must keep that loop running to get replies. The waiting count rises
 * when a timer is set and falls when it fires, which gives the peak for maxConcurrent().
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace bntest {

namespace {

// Plus signs are replaced before percent decoding, so an encoded plus survives: "a+b%2Bc" becomes
// "a b+c".
QString decodeParam(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 411:
        return "Length Required";
    default:
        return "Status";
    }
}

}  // namespace

QString HttpRequest::param(const QString& name) const
{
    for (const auto& [key, value] : params) {
        if (key == name)
            return value;
    }
    return {};
}

QStringList HttpRequest::paramNames() const
{
    QStringList names;
    for (const auto& param : params)
        names.append(param.first);
    return names;
}

HttpReply HttpReply::json(int status, const QByteArray& body)
{
    return HttpReply{status, body, {{"Content-Type", "application/json"}}};
}

HttpReply HttpReply::redirect(const QUrl& location) { return HttpReply{302, {}, {{"Location", location.toEncoded()}}}; }

HttpReply HttpReply::stalled()
{
    HttpReply reply;
    reply.stall = true;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent)
{
    // No port is given, so the system picks a free one and url() reads it back.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    handler_ = [](const HttpRequest&) { return HttpReply::json(404, R"({"error":{}})"); };
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void LoopbackHttpServer::accept()
{
    // One signal may stand for several connections, hence the loop.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket)
{
    // A request can arrive in pieces; the unfinished part waits in a property of the socket until
    // more bytes come.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        HttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const bool hasLength = request.headers.contains("content-length");
        const int length = request.headers.value("content-length").toInt();
        // The 4 is the blank line's "\r\n\r\n". With headers ending at 100 and a length of 20,
        // parsing waits for 124 bytes.
        if (buffer.size() < end + 4 + length)
            break;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);

        const int question = request.target.indexOf('?');
        request.path = QString::fromUtf8(
            QByteArray::fromPercentEncoding(request.target.left(question < 0 ? request.target.size() : question)));
        if (question >= 0) {
            for (const QByteArray& pair : request.target.mid(question + 1).split('&')) {
                const int eq = pair.indexOf('=');
                request.params.append({decodeParam(pair.left(eq < 0 ? pair.size() : eq)),
                                       eq < 0 ? QString() : decodeParam(pair.mid(eq + 1))});
            }
        }
        requests_.push_back(request);
        // A POST without a length is recorded too, but does not reach the handler.
        const HttpReply reply = request.method == "POST" && !hasLength ? HttpReply::json(411, "{}") : handler_(request);
        // A stalled request is not counted as waiting, and its connection stays open.
        if (reply.stall)
            continue;
        // Even a delay of 0 goes through the event loop, so requests parsed in one pass count as
        // waiting together.
        ++waiting_;
        maxConcurrent_ = std::max(maxConcurrent_, waiting_);
        // The client may hang up during the delay, and the socket then deletes itself; the guard
        // turns null and the reply is dropped.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guarded, reply] {
            --waiting_;
            if (guarded)
                answer(guarded, reply);
        });
    }
    socket->setProperty("buffer", buffer);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const HttpReply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // The connection is not closed after a reply, so the client needs this length to find the end
    // of the body.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    socket->write(head + reply.body);
}

}  // namespace bntest
