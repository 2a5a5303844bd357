#include "app/core/async.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;
using lumo::AsyncMutex;
using lumo::Task;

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
};

QTEST_GUILESS_MAIN(TestAsync)
#include "test_async.moc"
