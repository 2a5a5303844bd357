#include "tools/account_service/http_exchange.h"

#include <QList>

namespace lumo::service {

namespace {

constexpr qint64 kMaxHead = 16 * 1024;

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

} // namespace

HttpReader::HttpReader(qint64 maxBody, Handler handler, QObject* parent)
    : QObject(parent)
    , m_maxBody(maxBody)
    , m_handler(std::move(handler)) {}

void HttpReader::accept(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void HttpReader::read(QTcpSocket* socket) {
    if (socket->property("lumoHandled").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("lumoBuffer").toByteArray() + socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > kMaxHead) {
            socket->setProperty("lumoHandled", true);
            writeJson(socket, 413, R"({"error":{"code":"TOO_LARGE","message":"请求过大"}})");
        } else {
            socket->setProperty("lumoBuffer", buffer);
        }
        return;
    }
    HttpExchange exchange;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    exchange.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    exchange.path = question < 0 ? target : target.left(question);
    exchange.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            exchange.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                    lines[i].mid(colon + 1).trimmed());
        }
    }
    bool ok = true;
    const qint64 length = exchange.headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || length < 0 || length > m_maxBody) {
        socket->setProperty("lumoHandled", true);
        writeJson(socket, 413, R"({"error":{"code":"TOO_LARGE","message":"请求过大"}})");
        return;
    }
    const QByteArray rest = buffer.mid(headEnd + 4);
    if (rest.size() < length) {
        socket->setProperty("lumoBuffer", buffer);
        return;
    }
    exchange.body = rest.left(length);
    socket->setProperty("lumoHandled", true);
    socket->setProperty("lumoBuffer", QByteArray());
    m_handler(socket, exchange);
}

void writeJson(QTcpSocket* socket, int status, const QByteArray& json) {
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    answer += "Content-Type: application/json; charset=utf-8\r\n";
    answer += "Content-Length: " + QByteArray::number(json.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    answer += json;
    socket->write(answer);
    socket->disconnectFromHost();
}

} // namespace lumo::service
