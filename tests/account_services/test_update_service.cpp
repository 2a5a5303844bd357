// Updates end to end: the release from a fake account service, the package from an HTTPS server
// on loopback (with an authority made at test time), the real install script on /bin/sh, into an
// install tree in a temporary directory. The "program" in that tree is a small shell script that
// notes its start, so the test sees which version runs afterwards.

#include "app/account/account_controller.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/services/update_host.h"
#include "app/services/update_service.h"
#include "app/store/clip_store.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/task_result.h"
#include "tests/support/test_certificates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using lumo::AppRelease;
using lumo::UpdateService;
using lumo::UpdateTarget;
using lumo::test::ErrorKind;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return false;
    }
    file.close();
    if (executable) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }
    return true;
}

// Every file below root with its content, for "nothing changed" checks.
QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return files;
}

// A program of the install tree: notes its process id in marks/<name>, then either stays a
// while or ends at once.
QByteArray program(const QString& marks, const QString& name, bool staysRunning) {
    QByteArray text = "#!/bin/sh\necho $$ > '" + marks.toUtf8() + "/" + name.toUtf8() + "'\n";
    text += staysRunning ? "exec sleep 20\n" : "exit 3\n";
    return text;
}

// One update situation: an installed tree (bin/lumo, a library, a data file the package does
// not bring), a package of the next version, the services and the process the install waits
// for, which the program's quit ends.
struct Update {
    QTemporaryDir dir;
    QString root;       // the install tree
    QString marks;      // where the programs note their starts
    QString temp;       // the temporary folder of this test (TMPDIR)
    QString executable; // the running program's file in the tree
    QByteArray oldProgram;
    QByteArray newProgram;
    QByteArray package;

    lumo::test::TestCertificates certificates = lumo::test::TestCertificates::make();
    lumo::test::TrustedAuthority trust{certificates.authority};
    FakeHttpService account;
    FakeHttpService files{certificates};

    std::unique_ptr<lumo::ClipStore> store;
    lumo::test::FakeChannel channel;
    QWidget window;
    std::unique_ptr<lumo::DesktopController> desktop;
    std::unique_ptr<lumo::AccountController> accountController;
    QProcess running; // stands in for the running program
    int exits = 0;
    QList<qint64> started; // processes to end when the test is over

    // executableName: the running program's name in bin/ (an older one keeps working after the
    // update); packageHasProgram: false leaves bin/lumo out of the package.
    explicit Update(bool newStaysRunning, const QString& executableName = u"lumo"_s,
                    bool packageHasProgram = true) {
        root = dir.filePath(u"opt/lumo"_s);
        marks = dir.filePath(u"marks"_s);
        temp = dir.filePath(u"tmp"_s);
        QDir().mkpath(marks);
        QDir().mkpath(temp);
        qputenv("TMPDIR", QFile::encodeName(temp));

        oldProgram = program(marks, u"old-started"_s, true);
        newProgram = program(marks, u"new-started"_s, newStaysRunning);
        executable = root + u"/bin/"_s + executableName;
        writeFile(executable, oldProgram, true);
        writeFile(root + u"/lib/lumo/libcommon.so"_s, "old library");
        writeFile(root + u"/share/lumo/kept.txt"_s, "not in the package");

        const QString staging = dir.filePath(u"staging/lumo-0.9.10"_s);
        if (packageHasProgram) {
            writeFile(staging + u"/bin/lumo"_s, newProgram, true);
        }
        writeFile(staging + u"/lib/lumo/libcommon.so"_s, "new library");
        writeFile(staging + u"/lib/lumo/libadded.so"_s, "added library");
        const QString archive = dir.filePath(u"package.tar.gz"_s);
        QProcess::execute(
            u"tar"_s, {u"-czf"_s, archive, u"-C"_s, dir.filePath(u"staging"_s), u"lumo-0.9.10"_s});
        package = readAll(archive);

        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        desktop = std::make_unique<lumo::DesktopController>(
            *store, channel, std::make_unique<lumo::WidgetWindowService>(&window), nullptr);
        desktop->setExitHandler([this](int) {
            ++exits;
            running.kill();
            running.waitForFinished(5000);
        });
        accountController = std::make_unique<lumo::AccountController>(
            account.url().toString(), std::make_shared<lumo::test::MemorySecureStore>());
        lumo::waitFor(accountController->initialize());
        running.start(u"sleep"_s, {u"60"_s});
        running.waitForStarted();
    }
    ~Update() {
        running.kill();
        running.waitForFinished(5000);
        // The programs that still run (as "sleep") end now.
        for (const QString& name : {u"old-started"_s, u"new-started"_s}) {
            const QByteArray pid = readAll(marks + u'/' + name).trimmed();
            if (!pid.isEmpty() && readAll(u"/proc/"_s + QString::fromLatin1(pid) + u"/cmdline"_s)
                                      .startsWith("sleep")) {
                ::kill(pid_t(pid.toLongLong()), SIGTERM);
            }
        }
        qunsetenv("TMPDIR");
        accountController.reset();
        desktop.reset();
        try {
            lumo::waitFor(store->close());
        } catch (const std::exception&) {
        }
    }

    AppRelease release(const QString& digest) const {
        AppRelease r;
        r.version = u"0.9.10"_s;
        r.build = 26;
        r.notes = u"notes"_s;
        r.url = files.url(u"/lumo-0.9.10.tar.gz"_s).toString();
        r.sha256 = digest;
        return r;
    }
    QString digest() const {
        return QString::fromLatin1(
            QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    }
    UpdateService service() {
        return UpdateService(*accountController, UpdateTarget{executable, running.processId()},
                             u"127.0.0.1"_s);
    }
    lumo::test::TaskResult<void> install(const AppRelease& r) {
        UpdateService updates = service();
        return lumo::waitFor(lumo::test::captured(updates.installWindows(r, *desktop)));
    }
    // The update's temporary directories left in TMPDIR.
    QStringList workDirectories() const {
        return QDir(temp).entryList({u"lumoc-update-*"_s}, QDir::Dirs);
    }
    QString work() const {
        const QStringList found = workDirectories();
        return found.size() == 1 ? QDir(temp).filePath(found.first()) : QString();
    }
};

// Makes directory unwritable, also for root (immutable flag); false when that is not possible.
bool makeReadOnly(const QString& directory) {
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0) {
        QProcess::execute(u"chattr"_s, {u"+i"_s, directory});
    }
    QFile probe(directory + u"/probe"_s);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

void makeWritable(const QString& directory) {
    if (::geteuid() == 0) {
        QProcess::execute(u"chattr"_s, {u"-i"_s, directory});
    }
    QFile::setPermissions(directory,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TestUpdateService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void updateHostFromEnvironment_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("host");
        const QString fallback = lumo::defaultUpdateHost();
        QTest::newRow("unset") << QString() << fallback;
        QTest::newRow("loopback address") << u"127.0.0.1"_s << u"127.0.0.1"_s;
        QTest::newRow("ipv6 loopback") << u"::1"_s << u"::1"_s;
        QTest::newRow("localhost, any case") << u"LocalHost"_s << u"localhost"_s;
        QTest::newRow("outside host ignored") << u"updates.example"_s << fallback;
        QTest::newRow("other private address ignored") << u"10.0.0.1"_s << fallback;
        QTest::newRow("address with port ignored") << u"127.0.0.1:8443"_s << fallback;
    }
    void updateHostFromEnvironment() {
        QFETCH(QString, variable);
        QFETCH(QString, host);
        if (variable.isNull()) {
            qunsetenv("LUMO_UPDATE_HOST");
        } else {
            qputenv("LUMO_UPDATE_HOST", variable.toUtf8());
        }
        QCOMPARE(lumo::configuredUpdateHost(), host);
        qunsetenv("LUMO_UPDATE_HOST");
    }

    void checkReadsTheRelease() {
        Update u(true);
        u.account.enqueue(ScriptedAnswer::json(
            200, R"({"data":{"version":"0.9.10","url":"https://127.0.0.1/p.tar.gz",)"
                 R"("sha256":"AB","notes":"fixes","build":26.7}})"));
        u.account.enqueue(ScriptedAnswer::json(200, R"({"data":null})"));
        UpdateService updates = u.service();
        const auto found = lumo::waitFor(updates.check());
        QVERIFY(found);
        QCOMPARE(found->version, u"0.9.10"_s);
        QCOMPARE(found->build, 26);
        QCOMPARE(found->notes, u"fixes"_s);
        QCOMPARE(u.account.requests().first().target,
                 QByteArray("/api/v1/releases/latest?platform=linux"));
        QVERIFY(!lumo::waitFor(updates.check()));
    }

    // The new version starts and keeps running: its files are in place, a file the package does
    // not bring is kept, the old program is not started again. A running program of another
    // name becomes the new version too.
    void installsAndStartsTheNewVersion_data() {
        QTest::addColumn<QString>("executableName");
        QTest::newRow("lumo") << u"lumo"_s;
        QTest::newRow("older name") << u"lumoC"_s;
    }
    void installsAndStartsTheNewVersion() {
        QFETCH(QString, executableName);
        Update u(true, executableName);
        u.files.setResponder([&u](const auto&) {
            ScriptedAnswer answer;
            answer.body = u.package;
            answer.contentType = "application/gzip";
            return answer;
        });
        // The digest's case does not matter.
        const auto result = u.install(u.release(u.digest().toUpper()));
        QCOMPARE(result.message, QString());
        QCOMPARE(u.exits, 1);
        QVERIFY(
            QTest::qWaitFor([&u] { return QFile::exists(u.marks + u"/new-started"_s); }, 15000));
        const QString work = u.work();
        QVERIFY(!work.isEmpty());
        // The script decides two seconds after the start.
        QTest::qWait(3000);
        QVERIFY2(!QFile::exists(work + u"/install-error.txt"_s),
                 readAll(work + u"/install-error.txt"_s).constData());
        QCOMPARE(readAll(u.root + u"/bin/lumo"_s), u.newProgram);
        QCOMPARE(readAll(u.executable), u.newProgram);
        QCOMPARE(readAll(u.root + u"/lib/lumo/libcommon.so"_s), QByteArray("new library"));
        QCOMPARE(readAll(u.root + u"/lib/lumo/libadded.so"_s), QByteArray("added library"));
        QCOMPARE(readAll(u.root + u"/share/lumo/kept.txt"_s), QByteArray("not in the package"));
        QVERIFY(QFileInfo(u.root + u"/bin/lumo"_s).isExecutable());
        QVERIFY(QFileInfo(u.executable).isExecutable());
        QVERIFY(!QFile::exists(u.marks + u"/old-started"_s));
        // The backup holds what was replaced.
        QCOMPARE(readAll(work + u"/backup/bin/"_s + executableName), u.oldProgram);
        // The work directory and what Lumo wrote there are the user's alone.
        QCOMPARE(QFileInfo(work).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(work + u"/update.tar.gz"_s).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QCOMPARE(u.files.requests().size(), 1);
    }

    // The install fails after the program quit: the old tree comes back exactly, the reason is
    // written down, and the old program starts again.
    void restoresTheOldVersion_data() {
        QTest::addColumn<QString>("executableName");
        QTest::addColumn<bool>("packageHasProgram");
        QTest::addColumn<QString>("reason");
        const QString endsAtOnce = u"新版本启动后立即退出，已恢复旧版本"_s;
        QTest::newRow("new version ends at once") << u"lumo"_s << true << endsAtOnce;
        QTest::newRow("ends at once, older name") << u"lumoC"_s << true << endsAtOnce;
        QTest::newRow("package without the program")
            << u"lumo"_s << false << u"安装包缺少 bin/lumo"_s;
    }
    void restoresTheOldVersion() {
        QFETCH(QString, executableName);
        QFETCH(bool, packageHasProgram);
        QFETCH(QString, reason);
        Update u(false, executableName, packageHasProgram);
        u.files.setResponder([&u](const auto&) {
            ScriptedAnswer answer;
            answer.body = u.package;
            return answer;
        });
        const auto before = snapshot(u.root);
        const auto result = u.install(u.release(u.digest()));
        QCOMPARE(result.message, QString());
        QCOMPARE(u.exits, 1);
        QVERIFY(
            QTest::qWaitFor([&u] { return QFile::exists(u.marks + u"/old-started"_s); }, 20000));
        QCOMPARE(QFile::exists(u.marks + u"/new-started"_s), packageHasProgram);
        const QString work = u.work();
        QCOMPARE(QString::fromUtf8(readAll(work + u"/install-error.txt"_s)).trimmed(), reason);
        QCOMPARE(snapshot(u.root), before);
        QVERIFY(QFileInfo(u.executable).isExecutable());
    }

    // Refusals before the script: the message, the install tree as it was, no temporary
    // directory left, the program still running.
    void refusedBeforeTheScript_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("goodDigest");
        QTest::addColumn<QString>("message");
        QTest::newRow("digest differs") << 200 << false << u"更新包校验失败，请稍后重试"_s;
        QTest::newRow("not found") << 404 << true << u"更新包下载失败"_s;
        QTest::newRow("redirect not followed") << 302 << true << u"更新包下载失败"_s;
    }
    void refusedBeforeTheScript() {
        QFETCH(int, status);
        QFETCH(bool, goodDigest);
        QFETCH(QString, message);
        Update u(true);
        u.files.setResponder([&u, status](const auto&) {
            ScriptedAnswer answer;
            answer.status = status;
            answer.body = u.package;
            answer.headers = {{"Location", u.files.url(u"/other.tar.gz"_s).toString().toUtf8()}};
            return answer;
        });
        const auto before = snapshot(u.root);
        const QString digest = goodDigest ? u.digest() : QString(64, u'0');
        const auto result = u.install(u.release(digest));
        QCOMPARE(result.error, ErrorKind::Format);
        QCOMPARE(result.message, message);
        QCOMPARE(u.files.requests().size(), 1);
        QCOMPARE(u.exits, 0);
        QCOMPARE(u.running.state(), QProcess::Running);
        QCOMPARE(u.workDirectories(), QStringList());
        QCOMPARE(snapshot(u.root), before);
    }

    void releaseChecksComeBeforeTheDownload() {
        Update u(true);
        AppRelease r = u.release(u.digest());
        r.url.replace(u"https:"_s, u"http:"_s);
        const auto result = u.install(r);
        QCOMPARE(result.message, u"更新清单未通过安全检查"_s);
        QCOMPARE(u.files.requests().size(), 0);
        QCOMPARE(u.workDirectories(), QStringList());
    }

    // A program directory that cannot be written stops the install after the download and
    // before the script starts: nothing of it runs and the program keeps running.
    void readOnlyProgramDirectory() {
        Update u(true);
        u.files.setResponder([&u](const auto&) {
            ScriptedAnswer answer;
            answer.body = u.package;
            return answer;
        });
        const auto before = snapshot(u.root);
        const QString bin = u.root + u"/bin"_s;
        const bool readOnly = makeReadOnly(bin);
        const auto result = u.install(u.release(u.digest()));
        makeWritable(bin);
        QVERIFY2(readOnly, "the program directory could not be made read-only");
        QCOMPARE(result.error, ErrorKind::FileSystem);
        // A sentence for the user, not the file system's English.
        QCOMPARE(result.message, u"Lumo 的程序目录不可写入，无法自动安装更新"_s);
        QCOMPARE(u.files.requests().size(), 1);
        QCOMPARE(u.exits, 0);
        QCOMPARE(u.running.state(), QProcess::Running);
        QCOMPARE(u.workDirectories(), QStringList());
        QTest::qWait(1500);
        QCOMPARE(snapshot(u.root), before);
        QVERIFY(!QFile::exists(bin + u'/' + QString::fromUtf16(UpdateService::kWriteTestName)));
        QVERIFY(!QFile::exists(u.marks + u"/new-started"_s));
    }
};

QTEST_MAIN(TestUpdateService)
#include "test_update_service.moc"
