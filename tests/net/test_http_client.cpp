#include "app/net/http_client.h"
#include "app/net/http_error.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_paths.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using lumo::HttpClient;
using lumo::HttpError;
using lumo::HttpLimits;
using lumo::HttpRequest;
using lumo::HttpResponse;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError::Kind> error;
    QString message;
};

lumo::Task<Outcome> capture(lumo::Task<HttpResponse> task) {
    Outcome outcome;
    try {
        outcome.response = co_await task;
    } catch (const HttpError& e) {
        outcome.error = e.kind();
        outcome.message = e.message();
    }
    co_return outcome;
}

Outcome post(HttpClient& client, const QUrl& url, const QByteArray& body = "{}") {
    HttpRequest request;
    request.url = url;
    request.contentType = "application/json";
    request.headers.append({QByteArray("x-test"), QByteArray("1")});
    request.body = body;
    return lumo::waitFor(capture(client.post(request)));
}

HttpLimits limits(int connectMs, int totalMs, qint64 maxBody = 1024) {
    return HttpLimits{std::chrono::milliseconds(connectMs), std::chrono::milliseconds(totalMs),
                      maxBody};
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loopbackGuard_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("127.0.0.1") << u"http://127.0.0.1:1/"_s << true;
        QTest::newRow("127.1.2.3") << u"https://127.1.2.3/"_s << true;
        QTest::newRow("::1") << u"http://[::1]:1/"_s << true;
        QTest::newRow("localhost name") << u"http://localhost:1/"_s << false;
        QTest::newRow("vendor") << u"https://api.example.com/v1"_s << false;
        QTest::newRow("private address") << u"http://192.168.1.1/"_s << false;
        QTest::newRow("any address") << u"http://0.0.0.0:1/"_s << false;
        QTest::newRow("mapped loopback") << u"http://[::ffff:10.0.0.1]/"_s << false;
    }
    void loopbackGuard() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // CTest and scripts/with-desktop both switch the guard on.
        QCOMPARE(qgetenv(HttpClient::kLoopbackOnlyVariable), QByteArray("1"));
        bool refused = false;
        try {
            HttpClient::checkAllowed(QUrl(url));
        } catch (const HttpError& e) {
            refused = e.kind() == HttpError::Kind::NotAllowed;
        }
        QCOMPARE(refused, !allowed);
        if (!allowed) {
            HttpClient client;
            const Outcome outcome = post(client, QUrl(url));
            QCOMPARE(outcome.error, HttpError::Kind::NotAllowed);
        }
    }

    void answerOfAnyStatus() {
        FakeHttpService service;
        ScriptedAnswer answer = ScriptedAnswer::json(418, "teapot");
        service.enqueue(answer);
        HttpClient client;
        const Outcome outcome = post(client, service.url(u"/a?b=c"_s), "payload");
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->status, 418);
        QCOMPARE(outcome.response->body, QByteArray("teapot"));
        const auto& request = service.requests().value(0);
        QCOMPARE(request.target, QByteArray("/a?b=c"));
        QCOMPARE(request.header("x-test"), QByteArray("1"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.body, QByteArray("payload"));
    }

    void bodyCap() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::json(200, QByteArray(1024, 'a')));
        service.enqueue(ScriptedAnswer::json(200, QByteArray(1025, 'a')));
        HttpClient client(limits(2000, 5000, 1024));
        const Outcome exact = post(client, service.url());
        QVERIFY(exact.response && !exact.response->bodyTooLarge);
        QCOMPARE(exact.response->body.size(), 1024);
        const Outcome over = post(client, service.url());
        QVERIFY(over.response && over.response->bodyTooLarge);
        QVERIFY(over.response->body.size() <= 1024);
    }

    void failures_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<int>("kind");
        using B = ScriptedAnswer::Behaviour;
        QTest::newRow("no answer: time-out") << int(B::NoAnswer) << int(HttpError::Kind::Timeout);
        QTest::newRow("stalled body: time-out")
            << int(B::HeadersOnly) << int(HttpError::Kind::Timeout);
        QTest::newRow("closed: socket") << int(B::Close) << int(HttpError::Kind::Socket);
    }
    void failures() {
        QFETCH(int, behaviour);
        QFETCH(int, kind);
        FakeHttpService service;
        // Every connection, since Qt tries again when a connection closes without an answer.
        service.setResponder([behaviour](const lumo::test::RecordedRequest&) {
            return ScriptedAnswer::with(ScriptedAnswer::Behaviour(behaviour));
        });
        HttpClient client(limits(2000, 700));
        const Outcome outcome = post(client, service.url());
        QCOMPARE(outcome.error, HttpError::Kind(kind));
    }

    void connectTimeout() {
        // The TCP connection opens but the handshake never completes: the request never goes out.
        const auto certificates = lumo::test::TestCertificates::make();
        FakeHttpService service(certificates);
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoHandshake));
        HttpClient client(limits(400, 10'000));
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = post(client, service.url());
        QCOMPARE(outcome.error, HttpError::Kind::Socket);
        QVERIFY(timer.elapsed() < 5000);
    }

    void tls() {
        if (lumo::test::underWine()) {
            QSKIP("Wine's Schannel accepts or drops a certificate of an unknown authority "
                  "instead of failing the handshake as Windows does");
        }
        const auto certificates = lumo::test::TestCertificates::make();
        FakeHttpService service(certificates);
        HttpClient untrusted;
        const Outcome refused = post(untrusted, service.url());
        QCOMPARE(refused.error, HttpError::Kind::Tls);
        QCOMPARE(service.requests().size(), 0);

        lumo::test::TrustedAuthority trust(certificates.authority);
        service.enqueue(ScriptedAnswer::json(200, "secure"));
        HttpClient trusted;
        const Outcome ok = post(trusted, service.url());
        QVERIFY2(ok.response, qPrintable(ok.message));
        QCOMPARE(ok.response->body, QByteArray("secure"));
    }

    void closeEndsEveryRequest() {
        if (lumo::test::underWine()) {
            // Seen there: the second request never reaches the service while the first waits for
            // its answer, so nothing closes the client. Not explained yet.
            QSKIP("under Wine the second of two parallel requests does not arrive");
        }
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::EndlessBody));
        HttpClient client(limits(5000, 60'000, 1 << 30));
        int received = 0;
        QObject::connect(&service, &FakeHttpService::requestReceived, &service, [&] {
            if (++received == 2) {
                QTimer::singleShot(100, &service, [&client] { client.close(); });
            }
        });
        HttpRequest request;
        request.url = service.url();
        auto first = capture(client.post(request));
        auto second = capture(client.post(request));
        const Outcome a = lumo::waitFor(std::move(first));
        const Outcome b = lumo::waitFor(std::move(second));
        QCOMPARE(a.error, HttpError::Kind::Cancelled);
        QCOMPARE(b.error, HttpError::Kind::Cancelled);
        QVERIFY(client.isClosed());
        QCOMPARE(post(client, service.url()).error, HttpError::Kind::Cancelled);
        QCOMPARE(service.requests().size(), 2);
    }

    void destroyEndsRequest() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        auto client = std::make_unique<HttpClient>();
        QObject::connect(&service, &FakeHttpService::requestReceived, &service,
                         [&client] { client.reset(); });
        HttpRequest request;
        request.url = service.url();
        const Outcome outcome = lumo::waitFor(capture(client->post(request)));
        QCOMPARE(outcome.error, HttpError::Kind::Cancelled);
    }

    void redirectIsAnAnswer() {
        FakeHttpService elsewhere;
        FakeHttpService service;
        ScriptedAnswer redirect = ScriptedAnswer::json(302, {});
        redirect.headers.append({"Location", elsewhere.url(u"/x"_s).toEncoded()});
        service.enqueue(redirect);
        HttpClient client;
        const Outcome outcome = post(client, service.url());
        QCOMPARE(outcome.response->status, 302);
        QCOMPARE(elsewhere.connections(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
