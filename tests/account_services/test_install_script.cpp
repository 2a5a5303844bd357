// The Windows installer's start: powershell.exe with exactly its switches and the four values, each
// path its own argument in backslash spelling, whatever blanks, brackets or quote marks it holds;
// and the script itself takes every path literally. Plain functions and the compiled-in script,
// so Linux checks the Windows installer too (PowerShell itself runs neither here nor under Wine).

#include "app/services/update_service.h"
#include "host/platform/run_entry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestInstallScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsArguments_data() {
        QTest::addColumn<QString>("directory");
        QTest::newRow("plain") << u"C:/Program Files/Lumo"_s;
        QTest::newRow("brackets") << u"C:/Users/a/Lumo [test]"_s;
        QTest::newRow("quote marks and wildcards") << u"D:/it's *here*? {1}"_s;
        QTest::newRow("backslashes already") << uR"(E:\Apps\Lumo)"_s;
    }
    void windowsArguments() {
        QFETCH(QString, directory);
        const QString native = QString(directory).replace(u'/', u'\\');
        const lumo::InstallScript script = lumo::InstallScript::windows();
        QCOMPARE(script.program, u"powershell.exe"_s);
        QCOMPARE(script.fileName, u"install.ps1"_s);
        QCOMPARE(script.packageName, u"update.zip"_s);
        const QString work = u"C:/Users/a b/AppData/Local/Temp/lumoc-update-Ab12Cd"_s;
        const QStringList arguments =
            script.arguments(work + u"/install.ps1"_s, 4242, work + u"/update.zip"_s, directory,
                             directory + u"/Lumo.exe"_s);
        const QString nativeWork = QString(work).replace(u'/', u'\\');
        QCOMPARE(arguments, (QStringList{u"-NoProfile"_s, u"-ExecutionPolicy"_s, u"Bypass"_s,
                                         u"-WindowStyle"_s, u"Hidden"_s, u"-File"_s,
                                         nativeWork + u"\\install.ps1"_s, u"-WaitPid"_s, u"4242"_s,
                                         u"-Zip"_s, nativeWork + u"\\update.zip"_s, u"-Target"_s,
                                         native, u"-Exe"_s, native + u"\\Lumo.exe"_s}));
    }

    void posixArgumentsAreTheFourValues() {
        const QStringList arguments = lumo::InstallScript::posix().arguments(
            u"/tmp/w/install.sh"_s, 7, u"/tmp/w/update.tar.gz"_s, u"/opt/lumo"_s,
            u"/opt/lumo/bin/lumo"_s);
        QCOMPARE(arguments, (QStringList{u"/tmp/w/install.sh"_s, u"7"_s, u"/tmp/w/update.tar.gz"_s,
                                         u"/opt/lumo"_s, u"/opt/lumo/bin/lumo"_s}));
    }

    void theScriptTakesPathsLiterally() {
        QFile file(lumo::InstallScript::windows().resource);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A byte order mark, or Windows PowerShell reads the messages in the ANSI code page.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes);
        // The parameters in the order the arguments give them.
        const QRegularExpression parameters(
            uR"(param\(\s*\[Parameter\(Mandatory = \$true\)\]\[int\]\$WaitPid,\s*)"
            uR"(\[Parameter\(Mandatory = \$true\)\]\[string\]\$Zip,\s*)"
            uR"(\[Parameter\(Mandatory = \$true\)\]\[string\]\$Target,\s*)"
            uR"(\[Parameter\(Mandatory = \$true\)\]\[string\]\$Exe\s*\))"_s);
        QVERIFY(parameters.match(text).hasMatch());
        // No path goes through wildcard expansion: -Path, Start-Process and Expand-Archive's
        // destination would read "[x]" as a pattern.
        QVERIFY(!text.contains(u" -Path "_s));
        QVERIFY(!text.contains(u"Start-Process"_s));
        QVERIFY(!text.contains(u"Expand-Archive"_s));
        QVERIFY(!text.contains(u"'*'"_s));
        // The two failures the user finds in install-error.txt.
        QVERIFY(text.contains(u"'安装包缺少 Lumo.exe'"_s));
        QVERIFY(text.contains(u"'新版本启动后立即退出，已恢复旧版本'"_s));
        QVERIFY(text.contains(u"'install-error.txt'"_s));
        // Lumo.exe at the package's top or in its first folder that has it.
        QVERIFY(text.contains(u"(Join-Path $expanded 'Lumo.exe')"_s));
        QVERIFY(text.contains(u"Get-ChildItem -LiteralPath $expanded -Directory"_s));
    }

    // The system splits the command line QProcess makes back into the same values: the values
    // with blanks are quoted, nothing else needs it (Windows paths hold no double quote).
    void theValuesSurviveTheCommandLine() {
        const QStringList arguments = lumo::InstallScript::windows().arguments(
            u"C:/T e/install.ps1"_s, 1, u"C:/T e/update.zip"_s, u"C:/Lumo [x] 'y'"_s,
            u"C:/Lumo [x] 'y'/Lumo.exe"_s);
        QString command = u"powershell.exe"_s;
        for (const QString& argument : arguments) {
            command += u' ' + (argument.contains(u' ') ? u'"' + argument + u'"' : argument);
        }
        QCOMPARE(lumo::platform::run_entry::split(command).mid(1), arguments);
    }
};

QTEST_GUILESS_MAIN(TestInstallScript)
#include "test_install_script.moc"
