#include "app/startup/arguments.h"

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::Route;
using Mode = lumo::Route::Mode;

class TestArguments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("hidden");

        QTest::newRow("no arguments") << QStringList{} << int(Mode::Main) << QString() << false;
        QTest::newRow("hidden alone")
            << QStringList{u"--hidden"_s} << int(Mode::Main) << QString() << true;
        QTest::newRow("hidden anywhere")
            << QStringList{u"x"_s, u"--hidden"_s, u"y"_s} << int(Mode::Main) << QString() << true;
        QTest::newRow("hidden inside a longer argument does not count")
            << QStringList{u"--hidden-x"_s} << int(Mode::Main) << QString() << false;
        QTest::newRow("translation window")
            << QStringList{u"--translation-window"_s, u"/tmp/r.json"_s} << int(Mode::Translation)
            << u"/tmp/r.json"_s << false;
        QTest::newRow("translation window with two paths falls through")
            << QStringList{u"--translation-window"_s, u"/a"_s, u"/b"_s} << int(Mode::Main)
            << QString() << false;
        QTest::newRow("quick bar with its extra arguments")
            << QStringList{u"--quick-bar-window"_s, u"/data/tessaly.sqlite"_s, u"--hidden"_s}
            << int(Mode::QuickBar) << u"/data/tessaly.sqlite"_s << false;
        QTest::newRow("quick bar with two arguments")
            << QStringList{u"--quick-bar-window"_s, u"/db"_s} << int(Mode::QuickBar) << u"/db"_s
            << false;
        QTest::newRow("quick bar alone falls through")
            << QStringList{u"--quick-bar-window"_s} << int(Mode::Main) << QString() << false;
        QTest::newRow("pin window") << QStringList{u"--pin-window"_s, u"/tmp/p.json"_s}
                                    << int(Mode::Pin) << u"/tmp/p.json"_s << false;
        QTest::newRow("pin window alone falls through")
            << QStringList{u"--pin-window"_s} << int(Mode::Main) << QString() << false;
        QTest::newRow("pin window with hidden falls through to hidden main mode")
            << QStringList{u"--pin-window"_s, u"/p"_s, u"--hidden"_s} << int(Mode::Main)
            << QString() << true;
        QTest::newRow("child switch not first is main mode")
            << QStringList{u"--hidden"_s, u"--pin-window"_s} << int(Mode::Main) << QString()
            << true;
    }

    void routes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QFETCH(QString, argument);
        QFETCH(bool, hidden);
        const Route route = lumo::routeArguments(arguments);
        QCOMPARE(int(route.mode), mode);
        QCOMPARE(route.argument, argument);
        QCOMPARE(route.hidden, hidden);
    }
};

QTEST_GUILESS_MAIN(TestArguments)
#include "test_arguments.moc"
