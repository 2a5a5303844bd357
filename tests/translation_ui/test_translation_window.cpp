// The translation window as a user meets it: the real executable started by
// openTranslationForContent, against a loopback chat-completion fake, with the chat settings in the
// real keyring of the test desktop.

#include "app/account/account_controller.h"
#include "app/account/account_profile.h"
#include "app/account/secure_account_vault.h"
#include "app/secure_store/secure_store.h"
#include "app/store/clip_store.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_request.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/store_fixture.h"
#include "tests/support/task_result.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

// The child's process: the one whose visible window has the title.
qint64 processOfWindow(qulonglong window) {
    return lumo::test::xdotool({u"getwindowpid"_s, QString::number(window)}).toLongLong();
}

} // namespace

class TestTranslationWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_systemTemp;
    FakeHttpService m_chat;

private Q_SLOTS:
    void initTestCase() {
        m_systemTemp = QDir::tempPath();
        lumo::TranslationConfig config = lumo::TranslationConfig::defaults();
        config.endpoint = m_chat.url(u"/v1/chat/completions"_s).toString();
        config.model = u"test-model"_s;
        config.token = u"sk-window-test"_s;
        lumo::KeychainStore keyring;
        lumo::waitFor(
            keyring.write(u"lumoC.translation.config.v1"_s, QString::fromUtf8(config.encode())));
    }
    void cleanupTestCase() {
        lumo::KeychainStore keyring;
        lumo::waitFor(keyring.remove(u"lumoC.translation.config.v1"_s));
    }
    void init() {
        m_tmp =
            std::make_unique<QTemporaryDir>(m_systemTemp + u"/lumo-translation-window-XXXXXX"_s);
        lumo::test::setTemporaryFolder(m_tmp->path());
    }
    void cleanup() {
        lumo::test::setTemporaryFolder(m_systemTemp);
        m_tmp.reset();
    }

    void opensTranslatesAndCloses_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("title");
        QTest::newRow("a card") << u"app.lumo.clipboard"_s << false << u"Lumo · 翻译"_s;
        QTest::newRow("a screenshot") << u"app.lumo.screenshot"_s << true << u"Lumo · 截图翻译"_s;
    }
    void opensTranslatesAndCloses() {
        QFETCH(QString, source);
        QFETCH(bool, recognised);
        QFETCH(QString, title);
        lumo::test::StoreFixture fixture;
        auto store = fixture.open();
        const QString id = lumo::waitFor(store->save(std::nullopt, u"stored words"_s));
        lumo::waitFor(store->setSetting(u"translationSource"_s, u"own"_s));
        const int before = m_chat.requests().size();
        m_chat.enqueue(ScriptedAnswer::json(
            200, R"({"choices":[{"message":{"content":"译好的文字"},"finish_reason":"stop"}]})"));

        lumo::openTranslationForContent(id, source, *store,
                                        recognised ? std::optional<QString>(u"recognised words"_s)
                                                   : std::nullopt,
                                        lumo::test::lumoExecutable());
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = lumo::test::visibleWindowNamed(title)) != 0, 15000);
        // The fake heard the clip's text (or the recognised one) at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_chat.requests().size(), before + 1, 10000);
        QVERIFY(m_chat.requests().last().body.contains(recognised ? "recognised words"
                                                                  : "stored words"));
        QCOMPARE(lumo::test::windowGeometry(window).size(), QSize(960, 620));
        // The request is consumed: no request directory is left in the temporary directory.
        QCOMPARE(QDir(m_tmp->path()).entryList({u"lumo-translation-*"_s}, QDir::AllEntries),
                 QStringList());

        const qint64 pid = processOfWindow(window);
        QVERIFY(pid > 0);
        lumo::test::xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(window)});
        lumo::test::xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(u"/proc/%1"_s.arg(pid)).exists(), 5000);
        lumo::waitFor(store->close());
    }

    // The default provider: the window signs in with the stored session and the local account
    // service translates through its own chat endpoint (the fake), counting the tokens.
    void officialProviderTranslatesThroughTheAccount() {
        QProcess service;
        service.start(QStringLiteral(LUMO_ACCOUNT_SERVICE),
                      {u"--port"_s, u"0"_s, u"--chat-endpoint"_s,
                       m_chat.url(u"/v1/chat/completions"_s).toString(), u"--chat-model"_s,
                       u"service-model"_s});
        QVERIFY(service.waitForStarted());
        QVERIFY(service.waitForReadyRead(10'000));
        const QRegularExpressionMatch match = QRegularExpression(u"http://127\\.0\\.0\\.1:\\d+"_s)
                                                  .match(QString::fromUtf8(service.readLine()));
        QVERIFY(match.hasMatch());
        const QString endpoint = match.captured(0);
        const auto keyring = std::make_shared<lumo::KeychainStore>();
        lumo::AccountController account(endpoint, keyring);
        lumo::waitFor(account.initialize());
        QCOMPARE(lumo::test::errorOf(account.authenticate(u"mei@example.cn"_s,
                                                          u"correct horse 12"_s, u"小梅"_s, true)),
                 QString());
        const qint64 tokensBefore = account.profile()->remainingTokens();
        qputenv("LUMO_ACCOUNT_ENDPOINT", endpoint.toUtf8());

        lumo::test::StoreFixture fixture;
        auto store = fixture.open();
        const QString id = lumo::waitFor(store->save(std::nullopt, u"words for the account"_s));
        lumo::waitFor(store->setSetting(u"translationSource"_s, u"official"_s));
        const int before = m_chat.requests().size();
        m_chat.enqueue(ScriptedAnswer::json(
            200, R"({"choices":[{"message":{"content":"账号译文"},"finish_reason":"stop"}],)"
                 R"("usage":{"total_tokens":42}})"));
        lumo::openTranslationForContent(id, u"app.lumo.clipboard"_s, *store, std::nullopt,
                                        lumo::test::lumoExecutable());
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = lumo::test::visibleWindowNamed(u"Lumo · 翻译"_s)) != 0,
                                 15000);
        // The service asked its chat endpoint with the clip's text and its own model...
        QTRY_COMPARE_WITH_TIMEOUT(m_chat.requests().size(), before + 1, 10000);
        QVERIFY(m_chat.requests().last().body.contains("words for the account"));
        QVERIFY(m_chat.requests().last().body.contains("service-model"));
        // ...and charged the account once the translation was handed back.
        const auto charged = [&account, tokensBefore] {
            lumo::waitFor(account.refresh());
            return account.profile()->remainingTokens() == tokensBefore - 42;
        };
        QTRY_VERIFY_WITH_TIMEOUT(charged(), 10000);

        const qint64 pid = processOfWindow(window);
        lumo::test::xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(window)});
        lumo::test::xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(u"/proc/%1"_s.arg(pid)).exists(), 5000);

        qunsetenv("LUMO_ACCOUNT_ENDPOINT");
        lumo::waitFor(keyring->remove(QString::fromUtf16(lumo::SecureAccountVault::kKey)));
        service.kill();
        service.waitForFinished();
        lumo::waitFor(store->close());
    }

    void goneClipEndsOnTheFailureScreen() {
        lumo::test::StoreFixture fixture;
        auto store = fixture.open();
        const QString path = lumo::writeTranslationRequest(
            {store->path(), u"no-such-clip"_s, u"app.lumo.clipboard"_s, std::nullopt});
        QProcess child;
        child.start(lumo::test::lumoExecutable(), {u"--translation-window"_s, path});
        QVERIFY(child.waitForStarted());
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = lumo::test::visibleWindowOf(child.processId())) != 0,
                                 10000);
        QTRY_VERIFY(!QFileInfo::exists(path));
        child.kill();
        child.waitForFinished();
        lumo::waitFor(store->close());
    }

    // A request whose database is an empty file is refused: the file is not made into a
    // database, and its mode stays as it was.
    void emptyDatabaseFileIsLeftAlone() {
        const QString database = m_tmp->filePath(u"empty.sqlite"_s);
        QFile empty(database);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
        const QString path = lumo::writeTranslationRequest(
            {database, u"no-such-clip"_s, u"app.lumo.clipboard"_s, std::nullopt});
        QProcess child;
        child.start(lumo::test::lumoExecutable(), {u"--translation-window"_s, path});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lumo::test::visibleWindowOf(child.processId()) != 0, 10000);
        QTRY_VERIFY(!QFileInfo::exists(path));
        QCOMPARE(QFileInfo(database).size(), 0);
        QCOMPARE(lumo::test::fileMode(database), 0644);
        QVERIFY(!QFile::exists(database + u"-journal"_s));
        child.kill();
        child.waitForFinished();
    }
};

QTEST_MAIN(TestTranslationWindow)
#include "test_translation_window.moc"
