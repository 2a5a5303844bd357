// The account against a service that accepts connections and never answers:
//  - BM_AccountPagePainted: the account section built, shown and painted for a signed-in user
//    whose profile is stored in the keyring, before any answer of the service.
//  - BM_StartToFirstFrame/0: the real executable to its first frame, no account service set.
//  - BM_StartToFirstFrame/1: the same, signed out, with a service that stalls (the start-up
//    report goes out signed out too).
//  - BM_StartToFirstFrame/2: signed in with a stored session, the service stalling.
//    The main window must not wait for the account. "service_connections" counts the
//    connections the stalled service received (the start-up did ask it).
// Needs the private desktop (a keyring and an X display):
//   scripts/with-desktop -- build/default/bench/account/bench_account

#include "app/account/account_controller.h"
#include "app/account/secure_account_vault.h"
#include "app/account/ui/account_page.h"
#include "app/core/async.h"
#include "app/core/json.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/extension_controller.h"
#include "app/secure_store/secure_store.h"
#include "app/services/client_services.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_theme.h"
#include "bench/support/first_frame.h"
#include "channel/desktop_channel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kName[] = u"小梅";

class QuietChannel : public lumo::DesktopChannel {
public:
    using DesktopChannel::DesktopChannel;
    void call(const QString&, const QVariant&, Responder respond) override {
        respond(lumo::ChannelReply::success());
    }
};

// Accepts every connection and never answers.
class StalledService {
public:
    StalledService() { m_server.listen(QHostAddress::LocalHost); }
    QString endpoint() const { return u"http://127.0.0.1:%1/api/v1"_s.arg(m_server.serverPort()); }
    // Takes the connections made so far (the kernel accepted them already) and keeps them open.
    int takeConnections() {
        while (m_server.waitForNewConnection(0) && m_server.hasPendingConnections()) {
            m_open.emplace_back(m_server.nextPendingConnection());
        }
        return int(m_open.size());
    }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_open;
};

// The vault's record of a signed-in session at endpoint, with a stored profile.
QString sessionRecord(const QString& endpoint) {
    lumo::Json record = lumo::Json::object();
    record["schema"] = 2;
    record["endpoint"] = lumo::toStd(endpoint);
    record["token"] = "bench-session";
    record["expiresAt"] = QDateTime::currentMSecsSinceEpoch() + 86'400'000;
    record["profile"] =
        lumo::parseJson(QStringLiteral(
                            R"({"user":{"id":"u1","email":"mei@example.cn","name":"小梅"},
            "quota":{"period":"2026-12","token_limit":200000,"token_used":1200,
                     "token_reserved":0,"request_limit":500,"request_used":7},
            "features":[{"feature_key":"translation.platform","can_use":true}],
            "installations":[]})")
                            .toUtf8());
    return QString::fromUtf8(lumo::dumpJson(record));
}

void BM_AccountPagePainted(benchmark::State& state) {
    QTemporaryDir dir;
    StalledService service;
    auto keyring = std::make_shared<lumo::KeychainStore>(u"lumoC-bench"_s);
    const QString key = QString::fromUtf16(lumo::SecureAccountVault::kKey);
    lumo::waitFor(keyring->write(key, sessionRecord(service.endpoint())));

    auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
    QuietChannel channel;
    QWidget window;
    lumo::GlassTheme::light().apply(&window);
    lumo::DesktopController desktop(*store, channel,
                                    std::make_unique<lumo::WidgetWindowService>(&window), nullptr);
    lumo::ExtensionController extensions(*store);
    lumo::waitFor(extensions.initialize());
    lumo::AccountController account(service.endpoint(), keyring);
    lumo::waitFor(account.initialize());
    lumo::ClientServices services(*store, account, desktop, extensions);
    auto* layout = new QVBoxLayout(&window);
    window.resize(1100, 720);
    window.show();
    if (!account.signedIn()) {
        state.SkipWithError("the stored session was not read");
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* page = new lumo::AccountPage(account, services);
        layout->addWidget(page);
        page->show();
        QCoreApplication::sendPostedEvents();
        window.repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const auto* name = page->findChild<QLabel*>(u"accountDisplayName"_s);
        if (!name || !name->text().contains(QString::fromUtf16(kName))) {
            state.SkipWithError("the page did not show the stored profile");
        }
        delete page;
    }
    state.counters["service_connections"] = service.takeConnections();
    lumo::waitFor(keyring->remove(key));
    lumo::waitFor(store->close());
}
BENCHMARK(BM_AccountPagePainted)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Runs lumo until it reports its first frame (the account service at endpoint, when given); returns
// the elapsed seconds, or -1.
double startOnce(QProcess& process, const QTemporaryDir& dir, const QString& endpoint) {
    QProcessEnvironment env = lumo::bench::firstFrameEnvironment(dir.filePath(u"roaming"_s));
    env.insert(u"LUMO_HTTP_LOOPBACK_ONLY"_s, u"1"_s);
    if (!endpoint.isEmpty()) {
        env.insert(u"LUMO_ACCOUNT_ENDPOINT"_s, endpoint);
    }
    return lumo::bench::startToFirstFrame(process, QString::fromUtf8(LUMO_EXECUTABLE), env);
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const bool withService = state.range(0) >= 1;
    const bool signedIn = state.range(0) == 2;
    QTemporaryDir dir;
    StalledService service;
    // The program's own keyring entry, in the private desktop's throw-away keyring.
    lumo::KeychainStore keyring;
    const QString key = QString::fromUtf16(lumo::SecureAccountVault::kKey);
    if (signedIn) {
        lumo::waitFor(keyring.write(key, sessionRecord(service.endpoint())));
    } else {
        lumo::waitFor(keyring.remove(key));
    }
    for (auto _ : state) {
        QProcess process;
        const double seconds =
            startOnce(process, dir, withService ? service.endpoint() : QString());
        // Give the start-up's account steps time to reach the service before stopping.
        process.waitForFinished(1500);
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished();
        }
        if (seconds < 0) {
            state.SkipWithError("lumo did not report a first frame");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["service_connections"] = service.takeConnections();
    lumo::waitFor(keyring.remove(key));
}
BENCHMARK(BM_StartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
