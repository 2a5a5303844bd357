#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "channel/desktop_channel.h"

#include <QCoroTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using lumo::ActionRunner;
using lumo::Task;

namespace {

const QString kFallback = u"操作失败，请稍后重试"_s;

// Counts the key presses that reach it.
class KeyCounter : public QObject {
public:
    using QObject::QObject;
    int presses = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            ++presses;
            return true;
        }
        return QObject::event(e);
    }
};

Task<> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// An action that fails after a moment: 0 with a FormatError, 1 a StateError, 2 a ChannelError,
// anything else a std::runtime_error.
std::function<Task<>()> failingAction(int kind) {
    return [kind]() -> Task<> {
        auto waiting = pause(1);
        co_await waiting;
        switch (kind) {
        case 0:
            throw lumo::FormatError(u"备份文件格式无效"_s);
        case 1:
            throw lumo::StateError(u"inconsistent"_s);
        case 2:
            throw lumo::ChannelError(u"invalid_args"_s, u"Invalid arguments"_s);
        default:
            throw std::runtime_error("disk on fire");
        }
    };
}

void pressKey(QObject* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
    QCoreApplication::sendEvent(target, &press);
}

} // namespace

class TestActionRunner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failureBecomesASentence_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("format error: its own message") << 0 << u"备份文件格式无效"_s;
        QTest::newRow("broken invariant: the fallback") << 1 << kFallback;
        QTest::newRow("host error: the fallback") << 2 << kFallback;
        QTest::newRow("any other exception: the fallback") << 3 << kFallback;
    }

    void failureBecomesASentence() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ActionRunner runner(nullptr, kFallback);
        QSignalSpy failed(&runner, &ActionRunner::failed);
        if (kind != 0) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^action failed"_s));
        }
        QCOMPARE(lumo::waitFor(runner.runAndWait(failingAction(kind))), false);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), shown);
        QVERIFY(!runner.busy());
    }

    // A screen whose sentences depend on the kind of failure describes every one itself.
    void describedFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("format error") << 0 << u"format: 备份文件格式无效"_s;
        QTest::newRow("host error") << 2 << u"other: Invalid arguments"_s;
        QTest::newRow("any other exception") << 3 << u"other: disk on fire"_s;
    }
    void describedFailures() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ActionRunner runner(nullptr, kFallback, [](const std::exception& error) {
            if (const auto* format = dynamic_cast<const lumo::FormatError*>(&error)) {
                return u"format: "_s + format->message();
            }
            if (const auto* channel = dynamic_cast<const lumo::ChannelError*>(&error)) {
                return u"other: "_s + channel->message();
            }
            return u"other: "_s + QString::fromUtf8(error.what());
        });
        QSignalSpy failed(&runner, &ActionRunner::failed);
        if (kind != 0) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^action failed"_s));
        }
        QCOMPARE(lumo::waitFor(runner.runAndWait(failingAction(kind))), false);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), shown);
    }

    void oneActionAtATimeWithTheScreensInputBlocked() {
        QObject screen;
        auto* field = new KeyCounter(&screen);
        KeyCounter elsewhere;
        ActionRunner runner(&screen, kFallback);
        QSignalSpy busy(&runner, &ActionRunner::busyChanged);
        QSignalSpy finished(&runner, &ActionRunner::finished);

        int started = 0;
        auto slow = [&]() -> Task<> {
            ++started;
            auto waiting = pause(30);
            co_await waiting;
        };
        QVERIFY(runner.run(slow));
        QVERIFY(runner.busy());
        QVERIFY(!runner.run(slow)); // refused while the first runs

        pressKey(field);
        pressKey(&elsewhere);
        QCOMPARE(field->presses, 0);
        QCOMPARE(elsewhere.presses, 1);

        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(started, 1);
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QCOMPARE(busy.at(1).at(0).toBool(), false);

        pressKey(field);
        QCOMPARE(field->presses, 1);
    }

    void destroyedRunnerDoesNotTouchItself() {
        auto runner = std::make_unique<ActionRunner>(nullptr, kFallback);
        bool ended = false;
        auto action = [&]() -> Task<> {
            auto waiting = pause(10);
            co_await waiting;
            ended = true;
            throw lumo::FormatError(u"太晚了"_s);
        };
        auto running = runner->runAndWait(action);
        runner.reset();
        QCOMPARE(lumo::waitFor(std::move(running)), false);
        QVERIFY(ended);
    }

    void detachedFailureReachesTheHandler() {
        QString seen;
        auto failing = []() -> Task<> {
            auto waiting = pause(1);
            co_await waiting;
            throw lumo::FormatError(u"没有找到记录"_s);
        };
        lumo::startDetached(
            failing(), [&](const std::exception& error) { seen = lumo::describeError(error); });
        QTRY_COMPARE(seen, u"没有找到记录"_s);
    }

    void detachedFailureWithoutHandlerIsLogged() {
        auto failing = []() -> Task<> {
            auto waiting = pause(1);
            co_await waiting;
            throw std::runtime_error("lost connection");
        };
        QTest::ignoreMessage(QtWarningMsg, "refreshing failed: lost connection");
        lumo::startDetached(failing(), {}, "refreshing");
        // Let the task finish; ignoreMessage fails the test if the line never came.
        QTest::qWait(50);
    }
};

QTEST_GUILESS_MAIN(TestActionRunner)
#include "test_action_runner.moc"
