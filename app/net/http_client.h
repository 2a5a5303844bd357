#pragma once

#include "app/core/async.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace lumo {

struct HttpLimits {
    // Until the request has gone out (name lookup, TCP and TLS handshakes).
    std::chrono::milliseconds connect{15'000};
    // From the start to the last byte of the answer.
    std::chrono::milliseconds total{90'000};
    // Reading stops before the body would grow beyond this.
    qint64 maxBodyBytes = 4'194'304;
};

struct HttpRequest {
    QUrl url;
    // "GET", "POST", "PUT", ...; the body goes out only with a method that carries one.
    QByteArray method = "POST";
    QByteArray contentType;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    // The next chunk would have passed HttpLimits::maxBodyBytes: reading stopped and the
    // connection was dropped; body holds what came before it.
    bool bodyTooLarge = false;
};

// The one way Lumo talks to outside services. One client is one connection pool for the requests
// of one operation. TLS certificates are always verified, redirects are never followed (a 3xx is
// an answer like any other), and close() ends every running request at once, so a coroutine that
// awaits one always resumes.
//
// With LUMO_HTTP_LOOPBACK_ONLY=1 in the environment (test and benchmark runs) every host that is
// not a literal 127.0.0.0/8 or ::1 address is refused before any name is looked up.
class HttpClient {
public:
    static constexpr char kLoopbackOnlyVariable[] = "LUMO_HTTP_LOOPBACK_ONLY";

    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient(); // closes
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // An HTTP answer of any status, or HttpError. send() uses the request's method; post() sends
    // it as POST.
    Task<HttpResponse> send(HttpRequest request);
    Task<HttpResponse> post(HttpRequest request);

    // Aborts every running request (each fails with HttpError::Kind::Cancelled) and refuses new
    // ones. Safe to call any number of times.
    void close();
    bool isClosed() const { return m_closed; }

    // Throws HttpError(NotAllowed) when the loopback-only switch is on and url's host is not a
    // loopback address.
    static void checkAllowed(const QUrl& url);

    // The state of one running request, shared with the reply's handlers.
    struct Running;

private:
    HttpLimits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<std::shared_ptr<Running>> m_running;
    bool m_closed = false;
};

} // namespace lumo
