// The library page's account work at start, for a user who is signed in: the start-up report and
// the synchronisation of the preferences, against a loopback fake of the account service that
// keeps the preferences with their version as the service does.

#include "app/account/secure_account_vault.h"
#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/desktop/desktop_preferences.h"
#include "app/services/client_services.h"
#include "channel/channel_names.h"
#include "tests/library_ui/page_fixture.h"
#include "tests/support/fake_http_service.h"

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::DesktopPreferences;
using lumo::Json;
using lumo::test::FakeHttpService;
using lumo::test::PageFixture;
using lumo::test::RecordedRequest;
using lumo::test::ScriptedAnswer;

namespace {

const QByteArray kProfile = R"({"user":{"id":"u1","email":"a@b.cn","name":"n"},
    "quota":{"period":"m"},"features":[],"installations":[]})";

// The account service's side: a profile, the preferences with their version (a save must name
// the version it read), and the start-up reports it received.
struct FakeAccount {
    FakeHttpService service;
    qint64 version = 0;
    Json preferences = Json::object();
    int saves = 0;

    FakeAccount() {
        service.setResponder([this](const RecordedRequest& request) { return answer(request); });
    }

    static ScriptedAnswer data(const Json& value) {
        Json body = Json::object();
        body["data"] = value;
        return ScriptedAnswer::json(200, lumo::dumpJson(body));
    }

    ScriptedAnswer answer(const RecordedRequest& request) {
        if (request.target == "/api/v1/me") {
            return data(lumo::parseJson(kProfile));
        }
        if (request.target == "/api/v1/telemetry/startup") {
            return data(nullptr);
        }
        if (request.target == "/api/v1/me/preferences") {
            if (request.method == "PUT") {
                const Json body = lumo::parseJson(request.body);
                if (body["version"].get<qint64>() != version) {
                    return ScriptedAnswer::json(
                        409, R"({"error":{"code":"PREFERENCES_CONFLICT","message":"x"}})");
                }
                preferences = body["data"];
                ++version;
                ++saves;
            }
            Json stored = Json::object();
            stored["version"] = version;
            stored["data"] = preferences;
            return data(stored);
        }
        return ScriptedAnswer::json(404, R"({"error":{"code":"NOT_FOUND","message":"x"}})");
    }

    int count(const QByteArray& method, const QByteArray& target) const {
        int count = 0;
        for (const RecordedRequest& request : service.requests()) {
            count += request.method == method && request.target == target ? 1 : 0;
        }
        return count;
    }
    int reports() const { return count("POST", "/api/v1/telemetry/startup"); }
    int reads() const { return count("GET", "/api/v1/me/preferences"); }

    DesktopPreferences desktop() const {
        return DesktopPreferences::decode(lumo::fromStd(preferences["desktop"].get<std::string>()));
    }
};

// A signed-in user's page over the fixture's database, started again as a new program start
// would: a new desktop controller and a new page over the same database and keyring.
struct SignedInPage {
    FakeAccount account;
    PageFixture fixture;
    std::shared_ptr<lumo::test::MemorySecureStore> secrets =
        std::make_shared<lumo::test::MemorySecureStore>();

    SignedInPage() {
        qputenv("LUMO_ACCOUNT_ENDPOINT", account.service.url().toString().toUtf8());
        Json session = Json::object();
        session["schema"] = 2;
        session["endpoint"] = lumo::toStd(account.service.url(u"/api/v1"_s).toString());
        session["token"] = "tok";
        session["expiresAt"] = lumo::Clock::nowMillis() + 3'600'000;
        session["profile"] = lumo::parseJson(kProfile);
        secrets->values.insert(QString::fromUtf16(lumo::SecureAccountVault::kKey),
                               QString::fromUtf8(lumo::dumpJson(session)));
        // One boot: the uptime as the host tells it.
        fixture.channel.setReply(QString(lumo::channel::method::kSystemUptimeMillis),
                                 lumo::ChannelReply::success(QVariant(qint64(600'000))));
    }
    ~SignedInPage() { qunsetenv("LUMO_ACCOUNT_ENDPOINT"); }

    bool start() {
        lumo::setSystemSecureStoreForTesting(secrets);
        if (!fixture.open()) {
            return false;
        }
        lumo::setSystemSecureStoreForTesting(secrets);
        return true;
    }

    // The desktop preferences this computer last agreed on with the account.
    std::optional<DesktopPreferences> agreedDesktop() {
        const auto stored = lumo::waitFor(fixture.store->setting(
            QString::fromUtf16(lumo::ClientServices::kSyncedPreferencesKey)));
        const auto record = lumo::tryParseJson(stored.value_or(QString()).toUtf8());
        if (!record || !record->contains("data") || !(*record)["data"].contains("desktop")) {
            return std::nullopt;
        }
        return DesktopPreferences::decode(
            lumo::fromStd((*record)["data"]["desktop"].get<std::string>()));
    }
    // The synchronisation has ended with both sides agreeing.
    bool agreed() { return agreedDesktop() == account.desktop(); }

    bool restart() {
        lumo::waitFor(fixture.session->quickBar().dispose());
        qDeleteAll(fixture.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        fixture.page = nullptr;
        fixture.session.reset();
        delete fixture.window->layout();
        fixture.desktop = std::make_unique<lumo::DesktopController>(
            *fixture.store, fixture.channel,
            std::make_unique<lumo::WidgetWindowService>(fixture.window.get()), nullptr);
        return start();
    }
};

} // namespace

class TestLibraryAccount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The start-up report and the first synchronisation both run at start; one report goes out,
    // and none at the next start in the same boot.
    void oneStartupReportPerBootAndUser() {
        SignedInPage page;
        QVERIFY(page.start());
        QTRY_COMPARE(page.account.reports(), 1);
        // The synchronisation has ended once the account was seeded from this computer.
        QTRY_COMPARE(page.account.saves, 1);
        QTest::qWait(500);
        QCOMPARE(page.account.reports(), 1);
        const auto report = std::find_if(
            page.account.service.requests().cbegin(), page.account.service.requests().cend(),
            [](const RecordedRequest& r) { return r.target == "/api/v1/telemetry/startup"; });
        QCOMPARE(report->header("authorization"), std::optional<QByteArray>("Bearer tok"));

        // The next start in the same boot synchronises again and reports nothing.
        const int reads = page.account.reads();
        QVERIFY(page.restart());
        QTRY_COMPARE(page.account.reads(), reads + 1);
        QTest::qWait(500);
        QCOMPARE(page.account.reports(), 1);
    }

    // A preference changed here and not yet in the account survives the next start, and reaches
    // the account; what another computer changed meanwhile arrives here as well.
    void localChangeSurvivesTheStartupPull() {
        SignedInPage page;
        QVERIFY(page.start());
        QTRY_COMPARE(page.account.saves, 1);
        QTRY_VERIFY(page.agreed());
        QVERIFY(page.account.desktop().closeToTray);

        // Changed here, as the settings page does; the account still has the old copy.
        DesktopPreferences mine = page.fixture.desktop->preferences();
        mine.closeToTray = false;
        lumo::waitFor(page.fixture.desktop->savePreferences(mine));
        QVERIFY(page.account.desktop().closeToTray);
        // Meanwhile another computer switched off minimising to the tray.
        DesktopPreferences theirs = page.account.desktop();
        theirs.minimizeToTray = false;
        page.account.preferences["desktop"] = lumo::toStd(theirs.encode());
        ++page.account.version;

        QVERIFY(page.restart());
        QTRY_COMPARE(page.account.saves, 2);
        QTRY_VERIFY(page.agreed());
        QCOMPARE(page.fixture.desktop->preferences().closeToTray, false);
        QCOMPARE(page.fixture.desktop->preferences().minimizeToTray, false);
        QCOMPARE(page.account.desktop().closeToTray, false);
        QCOMPARE(page.account.desktop().minimizeToTray, false);

        // Once agreed, a change in the account applies here at the next start.
        theirs = page.account.desktop();
        theirs.closeToTray = true;
        page.account.preferences["desktop"] = lumo::toStd(theirs.encode());
        ++page.account.version;
        QVERIFY(page.restart());
        QTRY_VERIFY(page.fixture.desktop->preferences().closeToTray);
        QTest::qWait(300);
        QCOMPARE(page.account.saves, 2);
        QCOMPARE(page.fixture.desktop->preferences().minimizeToTray, false);
    }
};

QTEST_MAIN(TestLibraryAccount)
#include "test_library_account.moc"
