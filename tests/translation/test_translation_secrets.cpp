// Tokens and secret keys live in the secure store alone: after both configurations were saved and
// used, neither the database, a backup nor anything written to the log holds them.

#include "app/secure_store/secure_store.h"
#include "app/store/backup.h"
#include "app/translation/baidu_translation_client.h"
#include "app/translation/translation_client.h"
#include "app/translation/translation_settings.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/store_fixture.h"
#include "tests/support/task_result.h"

#include <QDirIterator>
#include <QTemporaryFile>
#include <QTest>
#include <QUuid>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

QString g_log;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log += message + u'\n';
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Everything written to file descriptor 2 while it lives goes to a file.
class StderrCapture {
public:
    StderrCapture() {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestTranslationSecrets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secretsStayInTheSecureStore() {
        const QString token = u"sk-LUMO-"_s + QUuid::createUuid().toString(QUuid::Id128);
        const QString secretKey = u"bd-LUMO-"_s + QUuid::createUuid().toString(QUuid::Id128);
        auto secrets = std::make_shared<lumo::KeychainStore>(
            u"lumoC.test."_s + QUuid::createUuid().toString(QUuid::WithoutBraces));

        StderrCapture capture;
        qInstallMessageHandler(keepMessage);
        lumo::test::StoreFixture fixture;
        auto store = fixture.open();
        lumo::waitFor(store->save(std::nullopt, u"hello world"_s));

        FakeHttpService chat;
        chat.enqueue(
            ScriptedAnswer::json(200, "{\"choices\":[{\"message\":{\"content\":\"你好\"}}]}"));
        chat.enqueue(ScriptedAnswer::json(401, "{\"error\":\"bad key\"}"));
        FakeHttpService baidu;
        baidu.enqueue(ScriptedAnswer::json(200, "{\"trans_result\":[{\"dst\":\"你好\"}]}"));
        baidu.enqueue(ScriptedAnswer::json(200, "{\"error_code\":\"54001\"}"));

        lumo::TranslationConfig config = lumo::TranslationConfig::defaults();
        config.endpoint = chat.url(u"/v1"_s).toString();
        config.token = token;
        const lumo::TranslationSettings chatSettings(secrets);
        const lumo::BaiduTranslationSettings baiduSettings(secrets);
        const lumo::BaiduTranslationConfig baiduConfig{u"20240101000000001"_s, secretKey};
        QCOMPARE(lumo::test::run(chatSettings.save(config)).message, QString());
        QCOMPARE(lumo::test::run(baiduSettings.save(baiduConfig)).message, QString());

        lumo::Clip clip;
        clip.kind = u"text"_s;
        clip.text = u"hello world"_s;
        for (int i = 0; i < 2; ++i) {
            const auto loaded = *lumo::test::run(chatSettings.load()).value;
            lumo::TranslationClient client;
            const auto result =
                lumo::test::run(client.translate(loaded, clip, u"en"_s, u"zh-CN"_s));
            QCOMPARE(result.error == lumo::test::ErrorKind::None, i == 0);
            const auto loadedBaidu = *lumo::test::run(baiduSettings.load()).value;
            lumo::BaiduTranslationClient baiduClient(baidu.url());
            const auto baiduResult =
                lumo::test::run(baiduClient.translate(loadedBaidu, clip, u"en"_s, u"zh-CN"_s));
            QCOMPARE(baiduResult.error == lumo::test::ErrorKind::None, i == 0);
        }
        // The token did go to the service, so the checks below look for something real.
        QCOMPARE(chat.requests().value(0).header("authorization"), (u"Bearer "_s + token).toUtf8());

        const QByteArray backup = lumo::waitFor(lumo::exportBackup(*store));
        QVERIFY(backup.contains("hello world"));
        lumo::waitFor(store->close());
        store.reset();
        qInstallMessageHandler(nullptr);
        const QByteArray written = capture.restore() + g_log.toUtf8();

        QList<std::pair<QString, QByteArray>> places{{u"backup"_s, backup}, {u"log"_s, written}};
        QDirIterator files(fixture.dir.path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            places.append({file.fileName(), file.readAll()});
        }
        QVERIFY(places.size() >= 3);
        for (const auto& [where, bytes] : places) {
            for (const QString& secret : {token, secretKey}) {
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(where));
                QVERIFY2(!bytes.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()),
                                                    secret.size() * 2)),
                         qPrintable(where));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTranslationSecrets)
#include "test_translation_secrets.moc"
