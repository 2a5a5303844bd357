#include "app/core/async.h"
#include "host/host_channel.h"
#include "host/host_window.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHostChannel : public QObject {
    Q_OBJECT

    static QVariant invoke(lumo::HostWindow& window, const QString& method,
                           const QVariant& argument = {}) {
        return lumo::waitFor(window.channel().invoke(method, argument));
    }

private Q_SLOTS:
    void windowStartsHiddenAtItsPlace() {
        lumo::HostWindow window;
        QCOMPARE(window.windowTitle(), u"Lumo"_s);
        QCOMPARE(window.geometry(), QRect(10, 10, 1280, 720));
        QVERIFY(!window.isVisible());
    }

    void unknownMethodsAreNotImplemented_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("near miss") << u"setHotkey"_s;
        QTest::newRow("other case") << u"ShowWindow"_s;
        QTest::newRow("empty") << QString();
    }

    void unknownMethodsAreNotImplemented() {
        QFETCH(QString, method);
        lumo::HostWindow window;
        QVERIFY_THROWS_EXCEPTION(lumo::ChannelNotImplemented, invoke(window, method));
        QVERIFY(!window.isVisible());
    }

    void valuesOutsideTheChannelTypesAreRefused() {
        lumo::HostWindow window;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 invoke(window, u"showWindow"_s, QVariant(QPoint(1, 2))));
        const QVariantMap nested{{u"list"_s, QVariantList{1, u"a"_s, QVariant(QSize())}}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, invoke(window, u"showWindow"_s, nested));
        QVERIFY(!window.isVisible());
    }

    void uptimeIsTheSystemsInMilliseconds() {
        lumo::HostWindow window;
        const QVariant value = invoke(window, u"systemUptimeMillis"_s);
        QCOMPARE(value.typeId(), int(QMetaType::LongLong));
        QFile uptime(u"/proc/uptime"_s);
        QVERIFY(uptime.open(QIODevice::ReadOnly));
        const double seconds = uptime.readAll().split(' ').first().toDouble();
        QVERIFY(qAbs(value.toLongLong() - qint64(seconds * 1000)) < 5000);
    }

    void showAndHideWindow() {
        lumo::HostWindow window;
        QCOMPARE(invoke(window, u"showWindow"_s), QVariant());
        QVERIFY(window.isVisible());
        invoke(window, u"hideWindow"_s);
        QVERIFY(!window.isVisible());
        window.showMinimized();
        invoke(window, u"showWindow"_s);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void closeHandlingTurnsClosingIntoAnEvent() {
        lumo::HostWindow window;
        QSignalSpy events(&window.channel(), &lumo::DesktopChannel::eventReceived);
        window.show();
        QVERIFY(window.close());
        QVERIFY(events.isEmpty());

        window.show();
        invoke(window, u"setCloseHandling"_s);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().toString(), u"close"_s);

        window.showMinimized();
        const auto minimized = [&events] {
            return std::any_of(events.begin(), events.end(), [](const QList<QVariant>& event) {
                return event.first().toString() == u"minimize"_s;
            });
        };
        QTRY_VERIFY(minimized());
    }

    void showRequestRaisesTheWindowAndTellsTheApplication() {
        lumo::HostWindow window;
        QSignalSpy events(&window.channel(), &lumo::DesktopChannel::eventReceived);
        window.showMinimized();
        window.handleShowRequest();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().toString(), u"show"_s);
    }
};

QTEST_MAIN(TestHostChannel)
#include "test_host_channel.moc"
