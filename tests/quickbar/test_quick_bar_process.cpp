#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/store/clip_store.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/task_result.h"
#include "tests/support/test_paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;
using lumo::test::visibleWindowOf;

// The process link against real children of the real executable on the private display.
class TestQuickBarProcess : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    QList<QPair<QString, std::optional<QString>>> m_actions;
    std::unique_ptr<lumo::QuickBarProcess> m_link;

    lumo::QuickBarProcess::ActionCallback recorder() {
        return [this](QString action, std::optional<QString> id) -> lumo::Task<> {
            m_actions.append({action, id});
            co_return;
        };
    }

    // A stand-in child: a shell script (only for children that misbehave on purpose).
    QString script(const QString& name, const QByteArray& body) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        return path;
    }

    template <typename T> T wait(lumo::Task<T> task) { return lumo::waitFor(std::move(task)); }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_database = m_dir->filePath(u"tessaly.sqlite"_s);
        auto store = lumo::waitFor(lumo::ClipStore::open(m_database));
        lumo::waitFor(store->save(std::nullopt, u"第一条"_s));
        lumo::waitFor(store->save(std::nullopt, u"second clip"_s));
        lumo::waitFor(store->close());
        m_actions.clear();
        m_link = std::make_unique<lumo::QuickBarProcess>(recorder());
        m_link->setExecutable(lumo::test::lumoExecutable());
    }

    void cleanup() {
        if (m_link) {
            try {
                lumo::waitFor(m_link->dispose());
            } catch (...) {
            }
        }
        m_link.reset();
        m_dir.reset();
    }

    void prewarmThenToggleShowsTheBar() {
        wait(m_link->prewarm(m_database));
        QVERIFY(m_link->running());
        const qint64 pid = m_link->processId();
        // Ready, but nothing on screen yet.
        QTest::qWait(200);
        QCOMPARE(visibleWindowOf(pid), 0ull);
        QVERIFY(!m_link->visible());

        wait(m_link->toggle(m_database));
        QVERIFY(m_link->visible());
        QTRY_VERIFY(visibleWindowOf(pid) != 0);
        QCOMPARE(m_link->processId(), pid);
        // A second prewarm joins nothing and starts nothing.
        wait(m_link->prewarm(m_database));
        QCOMPARE(m_link->processId(), pid);
    }

    void concurrentPrewarmsShareOneLaunch() {
        auto first = m_link->prewarm(m_database);
        auto second = m_link->prewarm(m_database);
        const qint64 pid = m_link->processId();
        wait(std::move(second));
        wait(std::move(first));
        QCOMPARE(m_link->processId(), pid);
    }

    void twoQuickTogglesShowThenHide() {
        auto first = m_link->toggle(m_database);
        auto second = m_link->toggle(m_database);
        wait(std::move(first));
        QVERIFY(m_link->visible());
        wait(std::move(second));
        QVERIFY(!m_link->visible());
        QVERIFY(m_link->running());
        QTRY_COMPARE(visibleWindowOf(m_link->processId()), 0ull);
    }

    void pickSendsTheActionThenHiddenAndTheNextToggleShows() {
        wait(m_link->toggle(m_database));
        const qint64 pid = m_link->processId();
        QTRY_VERIFY(visibleWindowOf(pid) != 0);
        QTest::qWait(300); // the bar takes the keyboard focus
        lumo::test::xdotool({u"key"_s, u"Return"_s});
        QTRY_COMPARE(m_actions.size(), 1);
        QCOMPARE(m_actions.first().first, u"copy"_s);
        // The newest clip is the first card.
        QCOMPARE(m_actions.first().second,
                 lumo::ClipStore::fingerprint(u"text"_s, u"second clip"_s.toUtf8()));
        QTRY_VERIFY(!m_link->visible());
        QTRY_COMPARE(visibleWindowOf(pid), 0ull);

        wait(m_link->toggle(m_database));
        QVERIFY(m_link->visible());
        QTRY_VERIFY(visibleWindowOf(pid) != 0);
        QCOMPARE(m_link->processId(), pid);
    }

    void killedChildIsReplacedOnTheNextToggle() {
        wait(m_link->toggle(m_database));
        const qint64 pid = m_link->processId();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY(!m_link->running());
        QVERIFY(!m_link->visible());

        wait(m_link->toggle(m_database));
        QVERIFY(m_link->visible());
        QVERIFY(m_link->processId() != pid);
        QTRY_VERIFY(visibleWindowOf(m_link->processId()) != 0);
    }

    void hideWithoutChildDoesNothing() {
        wait(m_link->hide());
        QVERIFY(!m_link->running());
        QVERIFY(!m_link->visible());
    }

    void disposeEndsTheChild() {
        wait(m_link->toggle(m_database));
        const qint64 pid = m_link->processId();
        wait(m_link->dispose());
        QVERIFY(!m_link->running());
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
    }

    // Quitting while the child has not said "ready" yet does not wait for it, not even when a
    // toggle started the launch: the child is killed and the launch ends with it, long before
    // the 10 s ready time-out.
    void disposeStopsAChildStillStarting_data() {
        QTest::addColumn<bool>("byToggle");
        QTest::newRow("pre-warm") << false;
        QTest::newRow("toggle") << true;
    }

    void disposeStopsAChildStillStarting() {
        QFETCH(bool, byToggle);
        m_link->setExecutable(script(u"slow"_s, "exec sleep 60\n"));
        auto warming = lumo::test::captured(byToggle ? m_link->toggle(m_database)
                                                     : m_link->prewarm(m_database));
        const qint64 pid = m_link->processId();
        QVERIFY(pid != 0);
        QElapsedTimer timer;
        timer.start();
        wait(m_link->dispose());
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(warming.isReady());
        QCOMPARE(lumo::waitFor(std::move(warming)).error, lumo::test::ErrorKind::Format);
        QVERIFY(!m_link->running());
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
    }

    // Destroying the link kills its child, and a launch waiting for that child ends at the next
    // turn of the event loop instead of when the ready time-out runs out.
    void destroyingTheLinkEndsAWaitingLaunch() {
        m_link->setExecutable(script(u"slow"_s, "exec sleep 60\n"));
        auto warming = lumo::test::captured(m_link->prewarm(m_database));
        const qint64 pid = m_link->processId();
        QVERIFY(pid != 0);
        m_link.reset();
        QVERIFY(::kill(pid_t(pid), 0) != 0);
        QTRY_VERIFY_WITH_TIMEOUT(warming.isReady(), 3000);
        QCOMPARE(lumo::waitFor(std::move(warming)).message, u"快捷栏未能启动"_s);
    }

    // End of input: the child closes its database and ends with code 0.
    void endOfInputEndsTheChildWithCodeZero() {
        QProcess child;
        child.start(lumo::test::lumoExecutable(),
                    {u"--quick-bar-window"_s, m_database, u"--hidden"_s});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY(child.canReadLine());
        QCOMPARE(child.readLine(), "LUMO_QUICK:{\"event\":\"ready\"}\n"_ba);
        child.write("show\r\n");
        QTRY_VERIFY(visibleWindowOf(child.processId()) != 0);
        child.write("hide\n");
        QTRY_VERIFY(child.canReadLine());
        QCOMPARE(child.readLine(), "LUMO_QUICK:{\"event\":\"hidden\"}\n"_ba);
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray());
    }

    void childEndingEarlyFailsTheLaunch() {
        m_link->setExecutable(script(u"fails"_s, "exit 3\n"));
        QString message;
        try {
            wait(m_link->prewarm(m_database));
        } catch (const lumo::Error& error) {
            message = error.message();
        }
        QCOMPARE(message, u"快捷栏进程提前退出：3"_s);
        QVERIFY(!m_link->running());
    }

    void missingExecutableFailsTheToggle() {
        m_link->setExecutable(m_dir->filePath(u"no-such-program"_s));
        QString message;
        try {
            wait(m_link->toggle(m_database));
        } catch (const lumo::Error& error) {
            message = error.message();
        }
        QCOMPARE(message, u"快捷栏未能启动"_s);
        QVERIFY(!m_link->running());
        QVERIFY(!m_link->visible());
    }

    // Garbage before "ready" is ignored; a child that never acknowledges "hide" is killed after
    // 2 s, and the next toggle starts a new one.
    void unresponsiveChildIsKilledOnHide() {
        m_link->setExecutable(script(
            u"deaf"_s,
            "printf "
            "'garbage\\r\\n\\377\\376\\nLUMO_QUICK:[1]\\nLUMO_QUICK:{\"event\":\"ready\"}\\n'\n"
            "exec sleep 60\n"));
        wait(m_link->toggle(m_database));
        QVERIFY(m_link->visible());
        const qint64 pid = m_link->processId();
        QElapsedTimer timer;
        timer.start();
        wait(m_link->toggle(m_database));
        QVERIFY(timer.elapsed() >= 1800);
        QVERIFY(timer.elapsed() < 6000);
        QVERIFY(!m_link->visible());
        QVERIFY(!m_link->running());
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
    }

    // With the clipboard module off the child never becomes ready: killed after 10 s.
    void childWithoutClipboardModuleTimesOut() {
        {
            auto store = lumo::waitFor(lumo::ClipStore::open(m_database));
            lumo::ExtensionController extensions(*store);
            lumo::waitFor(extensions.initialize());
            lumo::waitFor(extensions.setState(u"clipboard"_s, false, true));
            lumo::waitFor(store->close());
        }
        QElapsedTimer timer;
        timer.start();
        QString message;
        try {
            wait(m_link->prewarm(m_database));
        } catch (const lumo::Error& error) {
            message = error.message();
        }
        QCOMPARE(message, u"快捷栏未能启动"_s);
        QVERIFY(timer.elapsed() >= 9000); // coarse timers may fire up to 5 % early
        QVERIFY(!m_link->running());
    }
};

QTEST_MAIN(TestQuickBarProcess)
#include "test_quick_bar_process.moc"
