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
