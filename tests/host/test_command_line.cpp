#include "host/command_line.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switches_data() {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<bool>("child");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("integrationTest");

        QTest::newRow("plain") << QStringList{u"/opt/lumo"_s} << false << false << false;
        QTest::newRow("hidden") << QStringList{u"/opt/lumo"_s, u"--hidden"_s} << false << true
                                << false;
        QTest::newRow("hidden inside a longer argument counts")
            << QStringList{u"/opt/lumo"_s, u"x--hiddenx"_s} << false << true << false;
        QTest::newRow("quick-bar child keeps hidden")
            << QStringList{u"/opt/lumo"_s, u"--quick-bar-window"_s, u"/d.sqlite"_s, u"--hidden"_s}
            << true << true << false;
        QTest::newRow("translation child")
            << QStringList{u"/opt/lumo"_s, u"--translation-window"_s, u"/r.json"_s} << true << false
            << false;
        QTest::newRow("pin child anywhere in the tail")
            << QStringList{u"/opt/lumo"_s, u"a"_s, u"b--pin-window"_s} << true << false << false;
        QTest::newRow("switch only in the program path is not a child")
            << QStringList{u"/opt/--pin-window/lumo"_s} << false << false << false;
        QTest::newRow("integration test switch in the program path counts")
            << QStringList{u"/tmp/--conflict-held/lumo"_s} << false << false << true;
        QTest::newRow("integration test")
            << QStringList{u"/opt/lumo"_s, u"--conflict-held"_s} << false << false << true;
    }

    void switches() {
        QFETCH(QStringList, commandLine);
        QFETCH(bool, child);
        QFETCH(bool, hidden);
        QFETCH(bool, integrationTest);
        const auto parsed = lumo::CommandLine::parse(commandLine);
        QCOMPARE(parsed.child, child);
        QCOMPARE(parsed.hidden, hidden);
        QCOMPARE(parsed.integrationTest, integrationTest);
        QCOMPARE(parsed.arguments, commandLine.mid(1));
    }

    void requests_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<lumo::CommandLine::Request>("request");
        QTest::addColumn<QString>("unknownSwitch");
        using R = lumo::CommandLine::Request;

        QTest::newRow("nothing") << QStringList{} << R::Run << QString();
        QTest::newRow("hidden") << QStringList{u"--hidden"_s} << R::Run << QString();
        QTest::newRow("help") << QStringList{u"--help"_s} << R::Help << QString();
        QTest::newRow("short help") << QStringList{u"-h"_s} << R::Help << QString();
        QTest::newRow("version") << QStringList{u"--version"_s} << R::Version << QString();
        QTest::newRow("help wins over version and unknown switches")
            << QStringList{u"--bogus"_s, u"--version"_s, u"--help"_s} << R::Help << u"--bogus"_s;
        QTest::newRow("version wins over unknown switches")
            << QStringList{u"-x"_s, u"--version"_s} << R::Version << u"-x"_s;
        QTest::newRow("unknown switch") << QStringList{u"--hidden"_s, u"--hiden"_s, u"--other"_s}
                                        << R::UnknownSwitch << u"--hiden"_s;
        QTest::newRow("unknown short switch")
            << QStringList{u"-q"_s} << R::UnknownSwitch << u"-q"_s;
        QTest::newRow("a switch's name inside a longer argument counts, as in the host")
            << QStringList{u"--hidden=yes"_s, u"x--conflict-held"_s} << R::Run << QString();
        QTest::newRow("Qt's switches and their values")
            << QStringList{u"-style"_s,   u"--x"_s,      u"-reverse"_s, u"--platform"_s,
                           u"xcb"_s,      u"-style=x"_s, u"-session"_s, u"s1"_s,
                           u"-display"_s, u":1"_s,       u"-name"_s,    u"n"_s}
            << R::Run << QString();
        QTest::newRow("a Qt switch with its value inline takes no next argument")
            << QStringList{u"-style=fusion"_s, u"--nope"_s} << R::UnknownSwitch << u"--nope"_s;
        QTest::newRow("plain arguments are no switches")
            << QStringList{u"文件 名.json"_s, u""_s, u"-"_s} << R::Run << QString();
        QTest::newRow("pin window alone runs the main mode")
            << QStringList{u"--pin-window"_s} << R::Run << QString();
        QTest::newRow("child modes pass everything on")
            << QStringList{u"--quick-bar-window"_s, u"/d.sqlite"_s, u"--hidden"_s, u"--help"_s,
                           u"--later-option"_s}
            << R::Run << QString();
    }

    void requests() {
        QFETCH(QStringList, arguments);
        QFETCH(lumo::CommandLine::Request, request);
        QFETCH(QString, unknownSwitch);
        const auto parsed = lumo::CommandLine::parse(QStringList{u"/opt/lumo"_s} + arguments);
        QCOMPARE(parsed.request, request);
        QCOMPARE(parsed.unknownSwitch, unknownSwitch);
        QCOMPARE(parsed.arguments, arguments);
    }

    void texts() {
        QVERIFY(lumo::CommandLine::versionText().startsWith(u"Lumo "_s));
        QVERIFY(lumo::CommandLine::versionText().endsWith(u'\n'));
        for (const QString& option : {u"--hidden"_s, u"--help"_s, u"--version"_s}) {
            QVERIFY2(lumo::CommandLine::helpText().contains(option), qPrintable(option));
        }
        const QString unknown = lumo::CommandLine::unknownSwitchText(u"--bogus"_s);
        QVERIFY(unknown.contains(u"--bogus"_s));
        QVERIFY(unknown.contains(u"lumo --help"_s));
    }

    void argvIsTakenAsReceived() {
        const char* argv[] = {"/opt/lumo", "-style", "x", "-reverse", "\xe6\x96\x87", "a\xff", ""};
        const QStringList arguments = lumo::CommandLine::fromArgv(7, argv);
        // Invalid UTF-8 becomes an empty argument; the count stays.
        QCOMPARE(arguments, (QStringList{u"/opt/lumo"_s, u"-style"_s, u"x"_s, u"-reverse"_s,
                                         u"文"_s, QString(), QString()}));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
