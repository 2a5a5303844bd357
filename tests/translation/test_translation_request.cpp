#include "app/core/errors.h"
#include "app/store/clip.h"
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

    // Only "request.json" in a "lumo-translation-" directory of the temporary directory is a
    // request; any other path is refused unopened and everything stays.
    void refusesWhatIsNotARequestAndLeavesItAlone_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain file") << u"keep/notes.txt"_s << u"file"_s;
        QTest::newRow("wrong file name") << u"lumo-translation-a/other.json"_s << u"file"_s;
        QTest::newRow("right name in a foreign directory") << u"keep/request.json"_s << u"file"_s;
        QTest::newRow("request directory outside the temporary directory")
            << u"keep/lumo-translation-b/request.json"_s << u"file"_s;
#if !defined(Q_OS_WIN) // QFile::link makes a shortcut file on Windows, not a link
        QTest::newRow("link to a file elsewhere")
            << u"lumo-translation-c/request.json"_s << u"link"_s;
#endif
        QTest::newRow("directory named like the file")
            << u"lumo-translation-d/request.json"_s << u"directory"_s;
        QTest::newRow("larger than any request")
            << u"lumo-translation-e/request.json"_s << u"huge"_s;
    }
    void refusesWhatIsNotARequestAndLeavesItAlone() {
        QFETCH(QString, relative);
        QFETCH(QString, kind);
        const QByteArray json = "{\"database\":\"/d\",\"id\":\"a\",\"source\":\"s\",\"text\":null}";
        const QString path = m_tmp->filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString target = m_tmp->filePath(u"keep/target.json"_s);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (kind == u"directory"_s) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(kind == u"link"_s ? target : path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
            if (kind == u"huge"_s) {
                QVERIFY(file.resize(2 * lumo::kMaxClipBytes + 4097));
            }
            file.close();
            if (kind == u"link"_s) {
                QVERIFY(QFile::link(target, path));
            }
        }
        QVERIFY_THROWS_EXCEPTION(lumo::FileSystemError, lumo::readTranslationRequest(path));
        QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        if (kind == u"link"_s) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), json);
        }
    }

    // The database of a request must already be one: nothing else is handed to the store.
    void databaseMustBeAnExistingSqliteFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty file") << QByteArray("") << u"file"_s;
        QTest::newRow("text file") << QByteArray(4096, 'x') << u"file"_s;
        QTest::newRow("missing") << QByteArray() << u"gone"_s;
        QTest::newRow("database header")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0') << QString();
    }
    void databaseMustBeAnExistingSqliteFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const QString path = m_tmp->filePath(u"tessaly.sqlite"_s);
        if (error != u"gone"_s) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        if (error == u"file"_s) {
            QVERIFY_THROWS_EXCEPTION(lumo::FileSystemError, lumo::checkTranslationDatabase(path));
        } else if (error == u"gone"_s) {
            QVERIFY_THROWS_EXCEPTION(lumo::FormatError, lumo::checkTranslationDatabase(path));
        } else {
            lumo::checkTranslationDatabase(path);
        }
        QCOMPARE(QFileInfo(path).exists(), error != u"gone"_s);
        QCOMPARE(QFileInfo(path).size(), qint64(content.size()));
    }
};

QTEST_GUILESS_MAIN(TestTranslationRequest)
#include "test_translation_request.moc"
