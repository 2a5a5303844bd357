// Real lumo processes on the test desktop: one main instance per session.

#include "tests/support/test_paths.h"
#include "tests/support/tray_host.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestSingleInstance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // "--hidden" keeps a window hidden only where a tray icon can bring it back: one tray host
    // for all cases, so none waits for another's tray to come or go.
    std::unique_ptr<lumo::test::TrayHost> m_tray;
    std::vector<std::unique_ptr<QProcess>> m_processes;

    QProcess* start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir->filePath(u"runtime"_s));
        env.insert(u"APPDATA"_s, m_dir->filePath(u"roaming"_s));
        env.remove(u"QT_QPA_PLATFORM"_s);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(lumo::test::lumoExecutable(), arguments);
        process->waitForStarted();
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // Whether the process shows its main window (titled "Lumo"; the tray icon's small window
    // carries the same title), through xdotool.
    static bool hasVisibleWindow(QProcess* process) {
        QProcess search;
        search.start(u"xdotool"_s,
                     {u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                      QString::number(process->processId()), u"--name"_s, u"^Lumo$"_s});
        search.waitForFinished();
        const auto windows = search.readAllStandardOutput().split('\n');
        for (const QByteArray& window : windows) {
            if (window.trimmed().isEmpty()) {
                continue;
            }
            QProcess geometry;
            geometry.start(u"xdotool"_s,
                           {u"getwindowgeometry"_s, QString::fromLatin1(window.trimmed())});
            geometry.waitForFinished();
            // "Geometry: 1100x720"
            const QString text = QString::fromLatin1(geometry.readAllStandardOutput());
            const auto match = QRegularExpression(u"Geometry: (\\d+)x(\\d+)"_s).match(text);
            if (match.hasMatch() && match.captured(1).toInt() >= 200) {
                return true;
            }
        }
        return false;
    }

    // The first instance is ready once its lock and socket exist and its window is up.
    void waitUntilListening(QProcess* process, const QString& name) {
        const QString socket = m_dir->filePath(u"runtime/"_s + name + u".socket"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        QVERIFY(process->state() == QProcess::Running);
    }

    static int finish(QProcess* process) {
        if (!process->waitForFinished(10000)) {
            return -1;
        }
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
    }

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs the X display of scripts/with-desktop");
        }
        m_tray = std::make_unique<lumo::test::TrayHost>();
        QVERIFY(m_tray->ready());
    }

    void cleanupTestCase() { m_tray.reset(); }

    void init() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs the X display of scripts/with-desktop");
        }
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkdir(m_dir->filePath(u"runtime"_s));
        QFile::setPermissions(m_dir->filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup() {
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished();
        }
        m_processes.clear();
        m_dir.reset();
    }

    void secondInstanceShowsTheFirstAndLeaves() {
        QProcess* first = start({u"--hidden"_s});
        waitUntilListening(first, u"lumoC.app.tessaly.singleInstance"_s);
        QTest::qWait(300);
        QVERIFY(!hasVisibleWindow(first));

        QProcess* second = start({});
        QCOMPARE(finish(second), 0);
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(first), 5000);
        QCOMPARE(first->state(), QProcess::Running);
    }

    void hiddenSecondInstanceLeavesTheFirstAlone() {
        QProcess* first = start({u"--hidden"_s});
        waitUntilListening(first, u"lumoC.app.tessaly.singleInstance"_s);
        QProcess* second = start({u"--hidden"_s});
        QCOMPARE(finish(second), 0);
        QTest::qWait(500);
        QVERIFY(!hasVisibleWindow(first));
    }

    void childModesAndTestInstancesRunBesideTheMainInstance() {
        QProcess* main = start({u"--hidden"_s});
        waitUntilListening(main, u"lumoC.app.tessaly.singleInstance"_s);

        QProcess* quickBar =
            start({u"--quick-bar-window"_s, m_dir->filePath(u"roaming/lumoC/tessaly.sqlite"_s),
                   u"--hidden"_s});
        QProcess* testInstance = start({u"--conflict-held"_s, u"--hidden"_s});
        waitUntilListening(testInstance, u"lumoC.integrationTest"_s);
        QVERIFY(!quickBar->waitForFinished(1000));
        QCOMPARE(quickBar->state(), QProcess::Running);

        // A second integration-test instance defers to the first one.
        QProcess* secondTest = start({u"--conflict-held"_s, u"--hidden"_s});
        QCOMPARE(finish(secondTest), 0);
        QCOMPARE(testInstance->state(), QProcess::Running);
    }

    void withoutADisplayTheHostEndsWithOne() {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir->filePath(u"runtime"_s));
        process.setProcessEnvironment(env);
        process.start(lumo::test::lumoExecutable(), {});
        QCOMPARE(finish(&process), 1);
    }

    void staleLockOfAKilledInstanceIsTakenOver() {
        QProcess* first = start({u"--hidden"_s});
        waitUntilListening(first, u"lumoC.app.tessaly.singleInstance"_s);
        first->kill();
        first->waitForFinished();
        QProcess* next = start({u"--hidden"_s});
        QVERIFY(!next->waitForFinished(1500));
        QCOMPARE(next->state(), QProcess::Running);
        QProcess* third = start({});
        QCOMPARE(finish(third), 0);
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(next), 5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
