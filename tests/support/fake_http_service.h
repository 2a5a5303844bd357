#pragma once
// A small HTTP/1.1 service on 127.0.0.1 standing in for an outside service: it records every
// request and answers what the test scripted, over plain TCP or over TLS with a certificate of
// TestCertificates. One request per connection; every answer closes the connection.

#include "tests/support/test_certificates.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;

namespace lumo::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;                                // path and query as sent
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case, in order
    QByteArray body;

    // The value of the first header of that (lower-case) name.
    std::optional<QByteArray> header(const QByteArray& name) const;
    int headerCount(const QByteArray& name) const;
};

struct ScriptedAnswer {
    enum class Behaviour {
        Answer,      // status, headers and body (after delayMs)
        NoAnswer,    // read the request, then say nothing
        HeadersOnly, // status and headers announcing the body, then nothing
        EndlessBody, // status and headers, then body bytes for as long as the client reads
        NoHandshake, // TLS: accept the connection but never answer the handshake
        Close,       // close the connection as soon as the request arrived
    };

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    Behaviour behaviour = Behaviour::Answer;

    static ScriptedAnswer json(int status, QByteArray body) {
        ScriptedAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        return answer;
    }
    static ScriptedAnswer with(Behaviour behaviour) {
        ScriptedAnswer answer;
        answer.behaviour = behaviour;
        return answer;
    }
};

class FakeHttpService : public QTcpServer {
    Q_OBJECT
public:
    // Plain HTTP.
    FakeHttpService();
    // HTTPS with the server certificate of certificates.
    explicit FakeHttpService(const TestCertificates& certificates);
    ~FakeHttpService() override;

    // http(s)://127.0.0.1:<port><path>
    QUrl url(const QString& path = QString()) const;

    // Answers are used in order; when none is queued, the responder decides (by default: 404).
    void enqueue(ScriptedAnswer answer);
    void setResponder(std::function<ScriptedAnswer(const RecordedRequest&)> responder);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    // Bytes of endless bodies sent so far.
    qint64 streamedBytes() const { return m_streamed; }
    // Connections accepted so far.
    int connections() const { return m_connections; }

Q_SIGNALS:
    void requestReceived();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;
    void readFrom(Connection* connection);
    void answer(Connection* connection, const ScriptedAnswer& answer);
    void stream(QTcpSocket* socket);

    std::optional<TestCertificates> m_certificates;
    std::deque<ScriptedAnswer> m_queue;
    std::function<ScriptedAnswer(const RecordedRequest&)> m_responder;
    QList<RecordedRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
    qint64 m_streamed = 0;
    int m_connections = 0;
};

} // namespace lumo::test
