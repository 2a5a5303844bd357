// Login start-up through the session's autostart entry, in a temporary configuration home.

#include "host/host.h"
#include "host/host_channel.h"
#include "host/platform/autostart_entry.h"
#include "tests/host/channel_call.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::test::Reply;

class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_executable;

    QString entryPath(const QString& name = u"lumoC"_s) const {
        return m_dir->filePath(u"config/autostart/"_s + name + u".desktop"_s);
    }

    std::unique_ptr<lumo::Host> host(bool integrationTest = false) const {
        lumo::HostOptions options;
        options.executablePath = m_executable;
        options.integrationTest = integrationTest;
        return std::make_unique<lumo::Host>(options);
    }

    void writeEntry(const QByteArray& content, const QString& name = u"lumoC"_s) const {
        QDir().mkpath(m_dir->filePath(u"config/autostart"_s));
        QFile file(entryPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray readEntry(const QString& name = u"lumoC"_s) const {
        QFile file(entryPath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QVariantMap info(lumo::Host& h) {
        return lumo::test::call(h.channel(), u"startupInfo"_s).value.toMap();
    }

    // The Exec line our entries carry for a command.
    static QByteArray execLine(const QString& command) { return "Exec=" + command.toUtf8() + "\n"; }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(u"config"_s).toUtf8());
        // The program's own file, in a folder whose name needs quoting.
        QDir().mkpath(m_dir->filePath(u"opt/Lumo App \"1\""_s));
        m_executable = m_dir->filePath(u"opt/Lumo App \"1\"/lumo"_s);
        QFile exe(m_executable);
        QVERIFY(exe.open(QIODevice::WriteOnly));
    }

    void noEntry() {
        auto h = host();
        const QVariantMap i = info(*h);
        QCOMPARE(i.value(u"registered"_s), QVariant(false));
        QCOMPARE(i.value(u"enabled"_s), QVariant(false));
        QCOMPARE(i.value(u"blocked"_s), QVariant(false));
        QCOMPARE(i.value(u"showOnLogin"_s), QVariant(true));
        QCOMPARE(i.value(u"target"_s), QVariant(QString()));
        QCOMPARE(lumo::test::call(h->channel(), u"startupGet"_s).value, QVariant(false));
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(false));
        // Disabling what does not exist succeeds and writes nothing.
        QCOMPARE(lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, false}})
                     .kind,
                 Reply::Success);
        QVERIFY(!QFile::exists(entryPath()));
    }

    void enablingWritesAPrivateEntryHiddenByDefault() {
        auto h = host();
        QCOMPARE(
            lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}}).kind,
            Reply::Success);
        const QByteArray content = readEntry();
        QVERIFY2(content.contains(execLine(u"\"%1\" --hidden"_s.arg(
                     m_dir->filePath(u"opt/Lumo App \\\\\"1\\\\\"/lumo"_s)))),
                 content.constData());
        QCOMPARE(QFile::permissions(entryPath()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QVERIFY(!QFile::exists(entryPath() + u".pending"_s));
        // A session reads it as a valid desktop entry, quoting of the odd path included.
        QProcess validate;
        validate.start(u"desktop-file-validate"_s, {entryPath()});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0 && validate.exitStatus() == QProcess::NormalExit,
                 validate.readAllStandardOutput() + validate.readAllStandardError());

        const QVariantMap i = info(*h);
        QCOMPARE(i.value(u"registered"_s), QVariant(true));
        QCOMPARE(i.value(u"enabled"_s), QVariant(true));
        QCOMPARE(i.value(u"pathMatches"_s), QVariant(true));
        QCOMPARE(i.value(u"targetExists"_s), QVariant(true));
        QCOMPARE(i.value(u"showOnLogin"_s), QVariant(false));
        QCOMPARE(i.value(u"target"_s), QVariant(m_executable));
        QCOMPARE(lumo::test::call(h->channel(), u"startupGet"_s).value, QVariant(true));
        // Written as expected, so there is nothing to repair.
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(false));

        lumo::test::call(h->channel(), u"startupSet"_s,
                         QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, true}});
        QCOMPARE(info(*h).value(u"showOnLogin"_s), QVariant(true));
        lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, false}});
        QVERIFY(!QFile::exists(entryPath()));
    }

    void switchedOffByTheUser_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("Hidden") << QByteArray("Hidden=true\n");
        QTest::newRow("GNOME") << QByteArray("X-GNOME-Autostart-enabled=false\n");
    }

    void switchedOffByTheUser() {
        QFETCH(QByteArray, line);
        auto h = host();
        lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}});
        QByteArray content = readEntry();
        content.replace("X-GNOME-Autostart-enabled=true\n", "");
        writeEntry(content + line);
        QVariantMap i = info(*h);
        QCOMPARE(i.value(u"registered"_s), QVariant(true));
        QCOMPARE(i.value(u"blocked"_s), QVariant(true));
        QCOMPARE(i.value(u"enabled"_s), QVariant(false));
        // A repair keeps the user's switch.
        writeEntry(readEntry().replace("/opt/", "/old/"));
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(true));
        QVERIFY(readEntry().contains(line));
        // Enabling again clears it.
        lumo::test::call(h->channel(), u"startupSet"_s,
                         QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, false}});
        i = info(*h);
        QCOMPARE(i.value(u"blocked"_s), QVariant(false));
        QCOMPARE(i.value(u"enabled"_s), QVariant(true));
    }

    void deletedTargetStillMatchesItsPath() {
        auto h = host();
        lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}});
        QVERIFY(QFile::remove(m_executable));
        const QVariantMap i = info(*h);
        QCOMPARE(i.value(u"targetExists"_s), QVariant(false));
        QCOMPARE(i.value(u"pathMatches"_s), QVariant(true));
        QCOMPARE(i.value(u"enabled"_s), QVariant(false));
    }

    void repairRewritesOnlyThisProgramsEntry_data() {
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<bool>("repaired");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("moved, hidden")
            << QByteArray("\"/old/place/lumo\" --hidden") << true << true;
        QTest::newRow("moved, unquoted, shown") << QByteArray("/usr/bin/lumo") << true << false;
        QTest::newRow("hidden in other case")
            << QByteArray("/usr/bin/lumo --HIDDEN") << true << true;
        QTest::newRow("another program") << QByteArray("/usr/bin/other --hidden") << false << true;
        QTest::newRow("file name in other case") << QByteArray("/usr/bin/Lumo") << false << false;
    }

    void repairRewritesOnlyThisProgramsEntry() {
        QFETCH(QByteArray, exec);
        QFETCH(bool, repaired);
        QFETCH(bool, hidden);
        writeEntry("# kept\n[Desktop Entry]\nType=Application\nName=Lumo\nExec=" + exec +
                   "\nComment=x\n");
        const QByteArray before = readEntry();
        auto h = host();
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(repaired));
        if (!repaired) {
            QCOMPARE(readEntry(), before);
            return;
        }
        const QVariantMap i = info(*h);
        QCOMPARE(i.value(u"target"_s), QVariant(m_executable));
        QCOMPARE(i.value(u"showOnLogin"_s), QVariant(!hidden));
        QCOMPARE(i.value(u"enabled"_s), QVariant(true));
        QVERIFY(readEntry().startsWith("# kept\n[Desktop Entry]\nType=Application\nName=Lumo\n"));
        QVERIFY(readEntry().endsWith("\nComment=x\n"));
        QCOMPARE(lumo::test::call(h->channel(), u"startupRepair"_s).value, QVariant(false));
    }

    void corruptEntries_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Application\n");
        QTest::newRow("Exec outside the group") << QByteArray("Exec=/usr/bin/lumo\n[Other]\n");
        QTest::newRow("unterminated quote")
            << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/lumo\n");
        QTest::newRow("bad escape") << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/\\q/lumo\"\n");
        QTest::newRow("unquoted reserved") << QByteArray("[Desktop Entry]\nExec=/usr/bin/lu$mo\n");
        QTest::newRow("not UTF-8") << QByteArray("[Desktop Entry]\nExec=/usr/bin/\xff\xfe/lumo\n");
        QTest::newRow("empty") << QByteArray();
    }

    void corruptEntries() {
        QFETCH(QByteArray, content);
        writeEntry(content);
        auto h = host();
        const QVariantMap i = info(*h);
        QCOMPARE(i.value(u"registered"_s), QVariant(false));
        QCOMPARE(i.value(u"enabled"_s), QVariant(false));
        QCOMPARE(lumo::test::call(h->channel(), u"startupGet"_s).value, QVariant(false));
        QVERIFY(lumo::test::call(h->channel(), u"startupRepair"_s)
                    .isError(u"startup_error"_s, u"Cannot read startup setting"_s));
        QCOMPARE(readEntry(), content);
        // A fresh entry replaces it.
        QCOMPARE(
            lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}}).kind,
            Reply::Success);
        QCOMPARE(info(*h).value(u"enabled"_s), QVariant(true));
    }

    void failedWriteLeavesTheEntryAsItWas() {
        auto h = host();
        lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}});
        const QByteArray before = readEntry();
        // A directory where the pending file would go makes the write fail.
        QVERIFY(QDir().mkpath(entryPath() + u".pending/x"_s));
        QVERIFY(lumo::test::call(h->channel(), u"startupSet"_s,
                                 QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, true}})
                    .isError(u"startup_error"_s, u"Cannot update current-user startup setting"_s));
        QCOMPARE(readEntry(), before);
    }

    void integrationTestModeUsesItsOwnEntry() {
        auto h = host(true);
        lumo::test::call(h->channel(), u"startupSet"_s, QVariantMap{{u"enabled"_s, true}});
        QVERIFY(QFile::exists(entryPath(u"lumoC.integrationTest"_s)));
        QVERIFY(!QFile::exists(entryPath()));
    }

    void commandQuotingRoundTrips_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << QStringList{u"/usr/bin/lumo"_s, u"--hidden"_s};
        QTest::newRow("specials") << QStringList{u"/a b/\"q\"/$x/`y`/\\z/100%/lumo"_s};
        QTest::newRow("unicode") << QStringList{u"/home/用户/lumo"_s, u""_s};
    }

    void commandQuotingRoundTrips() {
        QFETCH(QStringList, arguments);
        const QString command = lumo::platform::AutostartEntry::commandFor(arguments);
        QCOMPARE(lumo::platform::AutostartEntry::splitCommand(command), arguments);
        // And through the file, where backslashes are escaped once more.
        lumo::platform::AutostartEntry entry(u"roundtrip"_s);
        QVERIFY(entry.write(arguments));
        QCOMPARE(entry.read().arguments, arguments);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
