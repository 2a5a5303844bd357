#include "app/net/http_client.h"

#include "app/net/http_error.h"

#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>

#include <algorithm>
#include <coroutine>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

// Qt keeps at most this much unread in memory; the rest waits in the socket.
constexpr qint64 kReadBuffer = 256 * 1024;

bool loopbackOnly() {
    return qEnvironmentVariableIntValue(HttpClient::kLoopbackOnlyVariable) == 1;
}

QString errorName(QNetworkReply::NetworkError error) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

bool isTlsError(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::SslHandshakeFailedError;
}

// Connection-level errors (Qt numbers them below 100) and proxy errors (100–199).
bool isSocketError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && int(error) < 200;
}

} // namespace

struct HttpClient::Running {
    HttpClient* owner = nullptr; // cleared when the client goes first
    QPointer<QNetworkReply> reply;
    QByteArray body;
    qint64 maxBody = 0;
    bool tooLarge = false;
    bool cancelled = false;
    bool timedOut = false;
    bool connectTimedOut = false;
    bool certificateRejected = false;
    QString certificateProblem;
    // Taken from the reply when it finishes: the reply may be gone by the time the request
    // resumes.
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QVariant status;
    std::coroutine_handle<> waiter;

    void abort() {
        if (reply && !reply->isFinished()) {
            reply->abort();
        }
    }

    // Moves what has arrived into body, one chunk at a time, until the next chunk would pass the
    // cap; then drops the connection.
    void drain() {
        while (!tooLarge && reply && reply->bytesAvailable() > 0) {
            const qint64 next = std::min(reply->bytesAvailable(), kReadBuffer);
            if (body.size() + next > maxBody) {
                tooLarge = true;
                abort();
                return;
            }
            body += reply->read(next);
        }
    }

    void finish() {
        for (auto* timer : reply->findChildren<QTimer*>()) {
            timer->stop();
        }
        drain();
        finished = true;
        error = reply->error();
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        reply->disconnect();
        reply->deleteLater();
        // Resumed from the event loop, never inside the reply's own signal (the request's owner
        // may destroy the client, and with it the reply, as soon as it resumes).
        if (waiter) {
            resumeLater(waiter);
        }
    }
};

namespace {

struct Finished {
    std::shared_ptr<HttpClient::Running> running;
    bool await_ready() const noexcept { return running->finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { running->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace

HttpClient::HttpClient(HttpLimits limits)
    : m_limits(limits)
    , m_manager(std::make_unique<QNetworkAccessManager>()) {
    if (loopbackOnly()) {
        m_manager->setProxy(QNetworkProxy::NoProxy);
    }
}

HttpClient::~HttpClient() {
    for (const auto& r : std::as_const(m_running)) {
        r->owner = nullptr;
    }
    close();
}

void HttpClient::checkAllowed(const QUrl& url) {
    if (!loopbackOnly()) {
        return;
    }
    QHostAddress address;
    if (!address.setAddress(url.host()) || !address.isLoopback()) {
        throw HttpError(HttpError::Kind::NotAllowed,
                        u"only loopback addresses may be reached in this environment; refused "
                        "host \"%1\""_s.arg(url.host()));
    }
}

void HttpClient::close() {
    m_closed = true;
    // Aborting finishes each reply at once, which resumes its request; the copy keeps the loop
    // safe while those requests remove themselves.
    const auto running = m_running;
    for (const auto& r : running) {
        r->cancelled = true;
        r->abort();
    }
}

Task<HttpResponse> HttpClient::post(HttpRequest request) {
    request.method = "POST";
    return send(std::move(request));
}

Task<HttpResponse> HttpClient::send(HttpRequest request) {
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || (scheme != u"http"_s && scheme != u"https"_s)) {
        throw HttpError(HttpError::Kind::Protocol, u"not an HTTP or HTTPS address"_s);
    }
    checkAllowed(request.url);
    if (m_closed) {
        throw HttpError(HttpError::Kind::Cancelled, u"request cancelled: the client is closed"_s);
    }
    const QString host = request.url.host();

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    if (!request.contentType.isEmpty()) {
        req.setRawHeader("Content-Type", request.contentType);
    }
    for (const auto& [name, value] : request.headers) {
        req.setRawHeader(name, value);
    }

    auto running = std::make_shared<Running>();
    running->owner = this;
    running->maxBody = m_limits.maxBodyBytes;
    QNetworkReply* reply = nullptr;
    if (request.method == "GET") {
        reply = m_manager->get(req);
    } else if (request.method == "POST") {
        reply = m_manager->post(req, request.body);
    } else if (request.method == "PUT") {
        reply = m_manager->put(req, request.body);
    } else {
        reply = m_manager->sendCustomRequest(req, request.method, request.body);
    }
    reply->setReadBufferSize(kReadBuffer);
    running->reply = reply;
    m_running.append(running);

    // Children of the reply, so they go with it.
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [running] {
        running->connectTimedOut = true;
        running->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    auto* totalTimer = new QTimer(reply);
    totalTimer->setSingleShot(true);
    QObject::connect(totalTimer, &QTimer::timeout, reply, [running] {
        running->timedOut = true;
        running->abort();
    });
    // Not ignored: the handshake then fails and the request ends with a TLS error.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [running](const QList<QSslError>& errors) {
                         running->certificateRejected = true;
                         if (!errors.isEmpty()) {
                             running->certificateProblem = errors.first().errorString();
                         }
                     });
    QObject::connect(reply, &QIODevice::readyRead, reply, [running] { running->drain(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [running] { running->finish(); });
    connectTimer->start(m_limits.connect);
    totalTimer->start(m_limits.total);

    Finished finished{running};
    co_await finished;
    // Only the shared state from here on: the client may be gone.
    if (running->owner) {
        running->owner->m_running.removeOne(running);
    }
    const QNetworkReply::NetworkError error = running->error;
    const QVariant status = running->status;

    if (running->tooLarge) {
        co_return HttpResponse{status.toInt(), std::move(running->body), true};
    }
    if (running->cancelled) {
        throw HttpError(HttpError::Kind::Cancelled, u"request to %1 cancelled"_s.arg(host));
    }
    if (running->timedOut) {
        throw HttpError(HttpError::Kind::Timeout, u"request to %1 timed out"_s.arg(host));
    }
    if (running->connectTimedOut) {
        throw HttpError(HttpError::Kind::Socket, u"connection to %1 timed out"_s.arg(host));
    }
    if (running->certificateRejected || isTlsError(error)) {
        const QString why =
            running->certificateProblem.isEmpty() ? errorName(error) : running->certificateProblem;
        throw HttpError(HttpError::Kind::Tls, u"TLS with %1 failed: %2"_s.arg(host, why));
    }
    if (status.isValid() && (error == QNetworkReply::NoError || !isSocketError(error))) {
        co_return HttpResponse{status.toInt(), std::move(running->body), false};
    }
    if (isSocketError(error)) {
        throw HttpError(HttpError::Kind::Socket,
                        u"connection to %1 failed: %2"_s.arg(host, errorName(error)));
    }
    throw HttpError(HttpError::Kind::Protocol,
                    u"no HTTP answer from %1: %2"_s.arg(host, errorName(error)));
}

} // namespace lumo
