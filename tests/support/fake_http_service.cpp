#include "tests/support/fake_http_service.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace lumo::test {

namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray head(const ScriptedAnswer& answer, std::optional<qint64> length) {
    QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                      reason(answer.status) + "\r\nContent-Type: " + answer.contentType +
                      "\r\nConnection: close\r\n";
    if (length) {
        text += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    }
    for (const auto& [name, value] : answer.headers) {
        text += name + ": " + value + "\r\n";
    }
    return text + "\r\n";
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [n, value] : headers) {
        if (n == name) {
            return value;
        }
    }
    return std::nullopt;
}

int RecordedRequest::headerCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& header : headers) {
        count += header.first == name ? 1 : 0;
    }
    return count;
}

struct FakeHttpService::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool handled = false;
};

FakeHttpService::FakeHttpService() {
    if (!listen(QHostAddress::LocalHost)) {
        qFatal("fake service: cannot listen on 127.0.0.1");
    }
}

FakeHttpService::FakeHttpService(const TestCertificates& certificates)
    : m_certificates(certificates) {
    if (!listen(QHostAddress::LocalHost)) {
        qFatal("fake service: cannot listen on 127.0.0.1");
    }
}

FakeHttpService::~FakeHttpService() {
    close();
    for (const auto& socket : std::as_const(m_sockets)) {
        if (socket) {
            socket->abort();
            delete socket.data();
        }
    }
}

QUrl FakeHttpService::url(const QString& path) const {
    return QUrl(u"%1://127.0.0.1:%2%3"_s.arg(m_certificates ? u"https"_s : u"http"_s)
                    .arg(serverPort())
                    .arg(path));
}

void FakeHttpService::enqueue(ScriptedAnswer answer) {
    m_queue.push_back(std::move(answer));
}

void FakeHttpService::setResponder(
    std::function<ScriptedAnswer(const RecordedRequest&)> responder) {
    m_responder = std::move(responder);
}

void FakeHttpService::incomingConnection(qintptr descriptor) {
    ++m_connections;
    auto* connection = new Connection;
    QTcpSocket* socket = nullptr;
    if (m_certificates) {
        auto* tls = new QSslSocket(this);
        tls->setSocketDescriptor(descriptor);
        if (!m_queue.empty() &&
            m_queue.front().behaviour == ScriptedAnswer::Behaviour::NoHandshake) {
            m_queue.pop_front();
            m_sockets.append(tls);
            delete connection;
            return;
        }
        tls->setLocalCertificate(m_certificates->server);
        tls->setPrivateKey(m_certificates->serverKey);
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        // The client's verdict on the certificate arrives as a closed connection.
        connect(tls, &QSslSocket::sslErrors, tls, [] {});
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    }
    connection->socket = socket;
    m_sockets.append(socket);
    connect(socket, &QIODevice::readyRead, this, [this, connection] { readFrom(connection); });
    connect(socket, &QObject::destroyed, this, [connection] { delete connection; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}

void FakeHttpService::readFrom(Connection* connection) {
    QTcpSocket* socket = connection->socket;
    if (!socket || connection->handled) {
        if (socket) {
            socket->readAll();
        }
        return;
    }
    connection->buffer += socket->readAll();
    const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    RecordedRequest request;
    const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name == "content-length") {
            length = value.toLongLong();
        }
    }
    if (connection->buffer.size() - (end + 4) < length) {
        return;
    }
    request.body = connection->buffer.mid(end + 4, length);
    connection->handled = true;
    m_requests.append(request);

    ScriptedAnswer next;
    if (!m_queue.empty()) {
        next = std::move(m_queue.front());
        m_queue.pop_front();
    } else if (m_responder) {
        next = m_responder(request);
    } else {
        next = ScriptedAnswer::json(404, "{}");
    }
    Q_EMIT requestReceived();
    if (next.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(next.delayMs, this, [this, guard, connection, next] {
            if (guard) {
                answer(connection, next);
            }
        });
    } else {
        answer(connection, next);
    }
}

void FakeHttpService::answer(Connection* connection, const ScriptedAnswer& answer) {
    QTcpSocket* socket = connection->socket;
    using B = ScriptedAnswer::Behaviour;
    switch (answer.behaviour) {
    case B::NoAnswer:
    case B::NoHandshake:
        return;
    case B::Close:
        socket->disconnectFromHost();
        return;
    case B::HeadersOnly:
        socket->write(head(answer, answer.body.size() + 100) + answer.body);
        return;
    case B::EndlessBody:
        socket->write(head(answer, std::nullopt));
        connect(socket, &QIODevice::bytesWritten, this, [this, socket] { stream(socket); });
        stream(socket);
        return;
    case B::Answer:
        socket->write(head(answer, answer.body.size()) + answer.body);
        socket->disconnectFromHost();
        return;
    }
}

// Keeps about 256 KiB queued: the stream goes as fast as the client reads, and no faster.
void FakeHttpService::stream(QTcpSocket* socket) {
    static const QByteArray chunk(64 * 1024, 'x');
    while (socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() < 256 * 1024) {
        socket->write(chunk);
        m_streamed += chunk.size();
    }
}

} // namespace lumo::test
