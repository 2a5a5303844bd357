#include "app/core/async.h"

#include <QCoroTimer>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;
using lumo::AsyncMutex;
using lumo::Task;

// A sender of a signal with and one without an argument.
class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void counted(int n);
    void done();
};

class TestAsync : public QObject {
    Q_OBJECT

private:
    // Holds the mutex across an event-loop turn, so the others have to queue behind it.
    static Task<> holdAndRecord(AsyncMutex& mutex, QStringList& log, QString name) {
        auto guard = co_await mutex.lock();
        log << name + u" in"_s;
        QTimer timer;
        timer.start(5);
        co_await timer;
        log << name + u" out"_s;
    }

private Q_SLOTS:
    void mutexServesWaitersInCallOrder() {
        AsyncMutex mutex;
        QStringList log;
        auto a = holdAndRecord(mutex, log, u"a"_s);
        auto b = holdAndRecord(mutex, log, u"b"_s);
        auto c = holdAndRecord(mutex, log, u"c"_s);
        QVERIFY(mutex.isLocked());
        lumo::waitFor(std::move(c));
        QCOMPARE(log, (QStringList{u"a in"_s, u"a out"_s, u"b in"_s, u"b out"_s, u"c in"_s,
                                   u"c out"_s}));
        QVERIFY(!mutex.isLocked());
    }

    void mutexIsReleasedWhenTheHolderThrows() {
        AsyncMutex mutex;
        auto failing = [](AsyncMutex& m) -> Task<> {
            auto guard = co_await m.lock();
            throw std::runtime_error("boom");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, lumo::waitFor(failing(mutex)));
        QVERIFY(!mutex.isLocked());
    }

    void workerRunsInOrderOffTheCallingThread() {
        lumo::WorkerThread worker(u"test"_s);
        QList<int> order;
        QThread* workerThread = nullptr;
        auto step = [&](int n) -> Task<> {
            auto running = worker.run([&, n] {
                order << n;
                workerThread = QThread::currentThread();
            });
            co_await running;
        };
        auto first = step(1);
        auto second = step(2);
        auto third = step(3);
        lumo::waitFor(std::move(third));
        QCOMPARE(order, (QList<int>{1, 2, 3}));
        QVERIFY(workerThread != QThread::currentThread());
    }

    void workerPassesResultsAndExceptionsBack() {
        lumo::WorkerThread worker(u"test"_s);
        auto value = [&]() -> Task<int> {
            auto running = worker.run([] { return 42; });
            co_return co_await running;
        };
        QCOMPARE(lumo::waitFor(value()), 42);
        auto failing = [&]() -> Task<> {
            auto running = worker.run([] { throw std::invalid_argument("bad"); });
            co_await running;
        };
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lumo::waitFor(failing()));
    }

    void signalOrGoneGivesTheArgumentFromTheEventLoop() {
        Emitter emitter;
        bool resumed = false;
        auto waiting = [](Emitter* sender, bool& flag) -> Task<std::optional<int>> {
            auto counting = lumo::signalOrGone(sender, &Emitter::counted);
            auto n = co_await counting;
            flag = true;
            co_return n;
        }(&emitter, resumed);
        Q_EMIT emitter.counted(7);
        QVERIFY(!resumed); // never inside the signal
        Q_EMIT emitter.counted(8);
        QCOMPARE(lumo::waitFor(std::move(waiting)), std::optional<int>(7));
    }

    void signalOrGoneEndsEmptyWhenTheSenderIsDestroyed() {
        auto* emitter = new Emitter;
        bool senderNull = false;
        auto waiting = [](Emitter* sender, bool& null) -> Task<bool> {
            const QPointer<Emitter> guard(sender);
            auto finishing = lumo::signalOrGone(sender, &Emitter::done);
            const auto seen = co_await finishing;
            null = guard.isNull();
            co_return seen.has_value();
        }(emitter, senderNull);
        delete emitter;
        QVERIFY(!lumo::waitFor(std::move(waiting)));
        QVERIFY(senderNull);

        // A sender already gone is not waited for.
        auto* gone = new Emitter;
        QPointer<Emitter> goneGuard(gone);
        delete gone;
        auto none = [](QPointer<Emitter> sender) -> Task<bool> {
            auto finishing = lumo::signalOrGone(sender.data(), &Emitter::done);
            const auto seen = co_await finishing;
            co_return seen.has_value();
        }(goneGuard);
        QVERIFY(!lumo::waitFor(std::move(none)));
    }

    void signalOrGoneWithoutArgumentTellsTheEmission() {
        Emitter emitter;
        auto waiting = [](Emitter* sender) -> Task<bool> {
            auto finishing = lumo::signalOrGone(sender, &Emitter::done);
            const auto seen = co_await finishing;
            co_return seen.has_value();
        }(&emitter);
        Q_EMIT emitter.done();
        QVERIFY(lumo::waitFor(std::move(waiting)));
    }

    // The application object resumes what its event loop did not get to, as it is destroyed.
    void pendingResumesRunWhenTheApplicationEnds() {
        QProcess child;
        child.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"async_exit_child"_s),
                    {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Lines as the child wrote them (Windows' standard output ends them in "\r\n").
        QCOMPARE(child.readAllStandardOutput().replace("\r\n", "\n"),
                 QByteArray("destroyed\ngone null\nexit\n"));
    }
};

QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
