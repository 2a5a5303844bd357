#include "app/core/errors.h"
#include "app/translation/translation_request.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::TranslationRequest;

Q_DECLARE_METATYPE(std::optional<QString>)

class TestTranslationRequest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_systemTemp;

private Q_SLOTS:
    void initTestCase() { m_systemTemp = QDir::tempPath(); }
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>(m_systemTemp + u"/lumo-request-test-XXXXXX"_s);
        lumo::test::setTemporaryFolder(m_tmp->path());
    }
    void cleanup() {
        lumo::test::setTemporaryFolder(m_systemTemp);
        m_tmp.reset();
    }

    void compactJsonInOrder() {
        QCOMPARE(lumo::translationRequestJson(
                     {u"/d/tessaly.sqlite"_s, u"abc"_s, u"app.lumo.clipboard"_s, std::nullopt}),
                 QByteArray("{\"database\":\"/d/tessaly.sqlite\",\"id\":\"abc\","
                            "\"source\":\"app.lumo.clipboard\",\"text\":null}"));
        QCOMPARE(lumo::translationRequestJson(
                     {u"/d"_s, u"x"_s, u"app.lumo.screenshot"_s, u"识别 \"文字\""_s}),
                 QByteArray("{\"database\":\"/d\",\"id\":\"x\",\"source\":\"app.lumo.screenshot\","
                            "\"text\":\"识别 \\\"文字\\\"\"}"));
    }

    void roundTripThroughTheFile_data() {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("stored clip") << std::optional<QString>();
        QTest::newRow("recognised text") << std::optional<QString>(u"第一行\n第二行"_s);
        QTest::newRow("empty recognised text") << std::optional<QString>(QString(u""_s));
    }
    void roundTripThroughTheFile() {
        QFETCH(std::optional<QString>, text);
        const TranslationRequest request{u"/data/my db.sqlite"_s, u"id-1"_s,
                                         u"app.lumo.screenshot"_s, text};
        const QString path = lumo::writeTranslationRequest(request);
        const QFileInfo info(path);
        QCOMPARE(info.fileName(), u"request.json"_s);
        QVERIFY(info.absolutePath().startsWith(m_tmp->path() + u"/lumo-translation-"_s));
        // Readable by the user only: no group or other bits, on the file and its directory.
#if !defined(Q_OS_WIN) // Windows files carry no mode bits
        QCOMPARE(int(info.permissions() & 0x7077), 0x6000);
        QCOMPARE(int(QFileInfo(info.absolutePath()).permissions() & 0x7077), 0x7000);
#endif

        QCOMPARE(lumo::readTranslationRequest(path), request);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(info.absolutePath()));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{database");
        QTest::newRow("not an object") << QByteArray("[\"a\",\"b\"]");
        QTest::newRow("no database") << QByteArray("{\"id\":\"a\",\"source\":\"s\",\"text\":null}");
        QTest::newRow("empty id") << QByteArray(
            "{\"database\":\"/d\",\"id\":\"\",\"source\":\"s\"}");
        QTest::newRow("number id") << QByteArray("{\"database\":\"/d\",\"id\":7,\"source\":\"s\"}");
        QTest::newRow("text of the wrong type")
            << QByteArray("{\"database\":\"/d\",\"id\":\"a\",\"source\":\"s\",\"text\":12}");
        QTest::newRow("empty file") << QByteArray();
    }
    void refusals() {
        QFETCH(QByteArray, json);
        QTemporaryDir dir(m_tmp->path() + u"/lumo-translation-XXXXXX"_s);
        const QString path = dir.filePath(u"request.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        QVERIFY_THROWS_EXCEPTION(lumo::FormatError, lumo::readTranslationRequest(path));
        // An invalid request is consumed all the same.
        QVERIFY(!QFileInfo::exists(path));
    }

    void missingFile() {
        QVERIFY_THROWS_EXCEPTION(lumo::FileSystemError,
                                 lumo::readTranslationRequest(m_tmp->filePath(u"none.json"_s)));
    }

    void onlyAnEmptiedRequestDirectoryGoes() {
        // A request elsewhere leaves its directory and everything beside it alone.
        const QString other = m_tmp->filePath(u"keep/request.json"_s);
        QDir().mkpath(m_tmp->filePath(u"keep"_s));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"database\":\"/d\",\"id\":\"a\",\"source\":\"s\",\"text\":null}");
        file.close();
        QFile neighbour(m_tmp->filePath(u"keep/neighbour.txt"_s));
        QVERIFY(neighbour.open(QIODevice::WriteOnly));
        neighbour.close();
        QCOMPARE(lumo::readTranslationRequest(other).id, u"a"_s);
        QVERIFY(QFileInfo::exists(m_tmp->filePath(u"keep/neighbour.txt"_s)));
    }
};

QTEST_GUILESS_MAIN(TestTranslationRequest)
#include "test_translation_request.moc"
