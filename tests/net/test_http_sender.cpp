// HttpSender, the one cancellable send of every client, against a loopback fake.

#include "app/net/http_error.h"
#include "app/net/http_sender.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/task_result.h"

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::HttpClient;
using lumo::HttpError;
using lumo::HttpRequest;
using lumo::HttpResponse;
using lumo::HttpSender;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

HttpRequest requestTo(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    request.body = "x";
    return request;
}

// The kind of HttpError the send ended with; none when it gave an answer.
std::optional<HttpError::Kind> failureOf(lumo::Task<HttpResponse> task) {
    std::optional<HttpError::Kind> kind;
    auto catching = [](lumo::Task<HttpResponse> t,
                       std::optional<HttpError::Kind>* out) -> lumo::Task<> {
        try {
            co_await t;
        } catch (const HttpError& error) {
            *out = error.kind();
        }
    };
    lumo::waitFor(catching(std::move(task), &kind));
    return kind;
}

} // namespace

class TestHttpSender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendsAndForgets() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::json(201, "{}"));
        HttpSender sender;
        const HttpResponse response = lumo::waitFor(sender.send(requestTo(service.url())));
        QCOMPARE(response.status, 201);
        QCOMPARE(sender.running(), 0);
        QCOMPARE(service.requests().size(), 1);
    }

    // The caller's own client is used, counted while its request runs, and left open.
    void callersClientStaysOpen() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::json(200, "{}"));
        HttpSender sender;
        auto client = std::make_shared<HttpClient>();
        bool counted = false;
        QObject::connect(&service, &FakeHttpService::requestReceived, &service,
                         [&] { counted = sender.running() == 1; });
        const HttpResponse response = lumo::waitFor(sender.send(requestTo(service.url()), client));
        QCOMPARE(response.status, 200);
        QVERIFY(counted);
        QVERIFY(!client->isClosed());
        QCOMPARE(sender.running(), 0);
    }

    // cancel() ends the running request at once and refuses the next one without sending;
    // abortRunning() ends the running one only.
    void cancelAndAbort_data() {
        QTest::addColumn<bool>("refuseLater");
        QTest::newRow("cancel") << true;
        QTest::newRow("abort running") << false;
    }
    void cancelAndAbort() {
        QFETCH(bool, refuseLater);
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        service.enqueue(ScriptedAnswer::json(200, "{}"));
        HttpSender sender;
        QObject::connect(&service, &FakeHttpService::requestReceived, &service, [&] {
            if (service.requests().size() == 1) {
                refuseLater ? sender.cancel() : sender.abortRunning();
            }
        });
        QCOMPARE(failureOf(sender.send(requestTo(service.url()))),
                 std::optional(HttpError::Kind::Cancelled));
        QCOMPARE(sender.running(), 0);
        QCOMPARE(sender.cancelled(), refuseLater);
        const auto next = failureOf(sender.send(requestTo(service.url())));
        if (refuseLater) {
            QCOMPARE(next, std::optional(HttpError::Kind::Cancelled));
            QCOMPARE(service.requests().size(), 1);
        } else {
            QCOMPARE(next, std::nullopt);
            QCOMPARE(service.requests().size(), 2);
        }
    }

    // The sender may go while its request runs: the request still ends.
    void destroyedWhileRunning() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        auto sender = std::make_unique<HttpSender>();
        QObject::connect(&service, &FakeHttpService::requestReceived, &service,
                         [&] { sender.reset(); });
        QCOMPARE(failureOf(sender->send(requestTo(service.url()))),
                 std::optional(HttpError::Kind::Cancelled));
        QVERIFY(!sender);
    }
};

QTEST_GUILESS_MAIN(TestHttpSender)
#include "test_http_sender.moc"
