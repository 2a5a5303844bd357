// The host's process entry, as real processes.

#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHostMain : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path());
        env.insert(u"APPDATA"_s, m_dir.filePath(u"roaming"_s));
        return env;
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs the X display of scripts/with-desktop");
        }
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void applicationGetsTheCommandLineAsReceived() {
        // Qt acts on and removes its own switches; the application must still see them.
        const QStringList arguments{
            u"-style"_s,          u"x"_s,        u"-reverse"_s,     u"-session"_s, u"s1"_s,
            u"--conflict-held"_s, u"--hidden"_s, u"文件 名.json"_s, u""_s};
        QProcess probe;
        probe.setProcessEnvironment(environment());
        probe.start(QString::fromUtf8(LUMO_HOST_PROBE), arguments);
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitCode(), 0);
        const QJsonArray received = QJsonDocument::fromJson(probe.readAllStandardOutput()).array();
        QStringList list;
        for (const auto& value : received) {
            list.append(value.toString());
        }
        QCOMPARE(list, arguments);
    }

    void recognitionIsNotLoadedAtStartUp() {
        QProcess lumo;
        lumo.setProcessEnvironment(environment());
        lumo.start(lumo::test::lumoExecutable(), {u"--conflict-held"_s, u"--hidden"_s});
        QVERIFY(lumo.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir.filePath(u"lumoC.integrationTest.socket"_s)),
                                 10000);
        QTest::qWait(300);
        QFile maps(u"/proc/%1/maps"_s.arg(lumo.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(!mapped.isEmpty());
        QVERIFY(!mapped.contains("libtesseract"));
        QVERIFY(!mapped.contains("liblept"));
        QVERIFY(!mapped.contains("lumo_ocr"));
        lumo.terminate();
        QVERIFY(lumo.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestHostMain)
#include "test_host_main.moc"
