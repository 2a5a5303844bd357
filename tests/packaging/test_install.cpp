// An install into a temporary prefix, moved elsewhere afterwards: the installed program must work
// from wherever its tree lies, find its libraries, recognition plug-in and data there, answer
// --version and --help without a display or data, and record copies.

#include "host/install_layout.h"
#include "host/platform/ocr_engine.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kAppId = u"app.lumo.Lumo"_s;
// Below the prefix, as the build configured them.
const QString kLibraries = QStringLiteral(LUMO_INSTALL_PRIVATE_LIBDIR);
const QString kData = QStringLiteral(LUMO_INSTALL_DATADIR);

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        int timeoutMs = 120'000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A value of the entry group of a desktop file, as written (no escapes are needed here).
QString desktopValue(const QString& path, const QString& key) {
    for (const QByteArray& line : readAll(path).split('\n')) {
        if (line.startsWith(key.toUtf8() + '=')) {
            return QString::fromUtf8(line.mid(key.size() + 1));
        }
    }
    return {};
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_prefix; // the install, moved away from where it was installed

    QString installed(const QString& relative) const { return m_prefix + u'/' + relative; }
    QString executable() const { return installed(u"bin/lumo"_s); }

    // Nothing of the user's: no display, no data places, an empty home.
    QProcessEnvironment bareEnvironment(const QString& home) const {
        QProcessEnvironment env;
        env.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
        env.insert(u"HOME"_s, home);
        return env;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString staging = m_dir.filePath(u"staging"_s);
        const Run install =
            run(QString::fromUtf8(LUMO_CMAKE),
                {u"--install"_s, qEnvironmentVariable("LUMO_BINARY_DIR"), u"--prefix"_s, staging});
        QVERIFY2(install.exitCode == 0, install.out + install.err);
        // Relocated: the tree must not depend on the place it was installed to.
        m_prefix = m_dir.filePath(u"moved/elsewhere"_s);
        QVERIFY(QDir().mkpath(m_dir.filePath(u"moved"_s)));
        QVERIFY(QDir().rename(staging, m_prefix));
    }

    void filesAreInTheirPlaces_data() {
        QTest::addColumn<QString>("path");
        for (const QString& path :
             {u"bin/lumo"_s, kLibraries + u"/liblumo_app.so"_s,
              kLibraries + u"/liblumo_channel.so"_s, kLibraries + u"/liblumo_ocr_tesseract.so"_s,
              kData + u"/extensions/screenshot.lumoc-ext"_s,
              u"share/applications/app.lumo.Lumo.desktop"_s,
              u"share/metainfo/app.lumo.Lumo.metainfo.xml"_s,
              u"share/icons/hicolor/scalable/apps/app.lumo.Lumo.svg"_s,
              u"share/man/man1/lumo.1.gz"_s, u"share/doc/lumo/copyright"_s}) {
            QTest::newRow(qPrintable(path)) << path;
        }
    }

    void filesAreInTheirPlaces() {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(installed(path)).isFile(), qPrintable(installed(path)));
    }

    void iconsHaveTheSizeOfTheirFolder() {
        int count = 0;
        QDirIterator it(installed(u"share/icons/hicolor"_s), {kAppId + u".png"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QDir folder = QFileInfo(path).dir(); // hicolor/<w>x<h>/apps
            QCOMPARE(folder.dirName(), u"apps"_s);
            QVERIFY(folder.cdUp());
            const QStringList size = folder.dirName().split(u'x');
            QCOMPARE(size.size(), 2);
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), QSize(size[0].toInt(), size[1].toInt()));
            QVERIFY(image.hasAlphaChannel());
            ++count;
        }
        QCOMPARE(count, 8);
    }

    void versionAndHelpNeedNoDisplayAndTouchNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"Lumo " LUMO_VERSION "\n"_s
                                 << QString();
        QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"用法：lumo"_s << QString();
        QTest::newRow("unknown switch")
            << QStringList{u"--bogus"_s} << 2 << QString() << u"“--bogus”"_s;
    }

    void versionAndHelpNeedNoDisplayAndTouchNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        const Run r = run(executable(), arguments, bareEnvironment(home.path()), 10'000);
        QCOMPARE(r.exitCode, exitCode);
        if (out.isEmpty()) {
            QVERIFY(r.out.isEmpty());
        } else {
            QVERIFY2(QString::fromUtf8(r.out).startsWith(out), r.out);
        }
        if (err.isEmpty()) {
            QVERIFY(r.err.isEmpty());
        } else {
            QVERIFY2(QString::fromUtf8(r.err).contains(err), r.err);
        }
        QVERIFY(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void recognitionPlugInWorksFromTheInstalledPlace() {
        const lumo::InstallLayout layout(QFileInfo(executable()).path());
        QCOMPARE(
            QFileInfo(layout.ocrPluginPath()).canonicalFilePath(),
            QFileInfo(installed(kLibraries + u"/liblumo_ocr_tesseract.so"_s)).canonicalFilePath());
        QCOMPARE(QFileInfo(layout.dataDirectory()).canonicalFilePath(),
                 QFileInfo(installed(kData)).canonicalFilePath());
        lumo::platform::OcrEngine engine(layout.ocrPluginPath());
        QString reason;
        const auto text = engine.recognize(
            lumo::test::pngBytes(lumo::test::renderTextLine(u"Installed 2468"_s, 28)), &reason);
        QVERIFY2(text.has_value(), qPrintable(reason));
        QCOMPARE(*text, u"Installed 2468"_s);
    }

    void installedProgramRecordsACopy() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs the X display of scripts/with-desktop");
        }
        QTemporaryDir session;
        const QString runtime = session.filePath(u"runtime"_s);
        const QString config = session.filePath(u"config"_s);
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A login entry left by a Lumo in another place is moved to this one.
        const QString autostart = config + u"/autostart/lumoC.desktop"_s;
        QVERIFY(QDir().mkpath(config + u"/autostart"_s));
        {
            QFile entry(autostart);
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Lumo\n"
                        "Exec=\"/opt/old-place/bin/lumo\" --hidden\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"XDG_CONFIG_HOME"_s, config);
        env.insert(u"APPDATA"_s, session.filePath(u"roaming"_s));

        QProcess lumo;
        lumo.setProcessEnvironment(env);
        lumo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lumo.start(executable(), {});
        QVERIFY(lumo.waitForStarted());
        auto stop = qScopeGuard([&lumo] {
            lumo.terminate();
            if (!lumo.waitForFinished(5000)) {
                lumo.kill();
                lumo.waitForFinished();
            }
        });

        // The window appears, with the class the desktop entry names.
        const QStringList search{u"search"_s, u"--onlyvisible"_s,
                                 u"--pid"_s,  QString::number(lumo.processId()),
                                 u"--name"_s, u"^Lumo$"_s};
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = QString::fromUtf8(run(u"xdotool"_s, search).out).section(u'\n', 0, 0))
                 .isEmpty(),
            15000);
        const QString wmClass =
            QString::fromUtf8(run(u"xprop"_s, {u"-id"_s, window, u"WM_CLASS"_s}).out);
        const QString startupClass = desktopValue(
            installed(u"share/applications/app.lumo.Lumo.desktop"_s), u"StartupWMClass"_s);
        QVERIFY(!startupClass.isEmpty());
        QVERIFY2(wmClass.trimmed().endsWith(u", \""_s + startupClass + u'"'), qPrintable(wmClass));

        // Its libraries are the installed ones.
        const QByteArray maps = readAll(u"/proc/%1/maps"_s.arg(lumo.processId()));
        const QString libraries = QFileInfo(installed(kLibraries)).canonicalFilePath();
        QVERIFY2(maps.contains((libraries + u"/liblumo_app.so"_s).toUtf8()), maps);
        QVERIFY(maps.contains((libraries + u"/liblumo_channel.so"_s).toUtf8()));

        // The login entry now names the installed program.
        const QString expectedExec =
            u"Exec=\"%1\" --hidden"_s.arg(QFileInfo(executable()).canonicalFilePath());
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(readAll(autostart)).contains(expectedExec),
                                 10000);

        // A copy in another program is recorded.
        const QString text = u"installed Lumo records this"_s;
        lumo::test::ClipboardOwnerProcess owner;
        QVERIFY(owner.own({u"--text"_s, text}) >= 0);
        const QString database = session.filePath(u"roaming/lumoC/tessaly.sqlite"_s);
        QTRY_VERIFY_WITH_TIMEOUT(
            run(u"sqlite3"_s, {database, u"SELECT text FROM clips WHERE deleted = 0"_s}, env, 5000)
                .out.contains(text.toUtf8()),
            15000);
        owner.stop();
    }
};

QTEST_MAIN(TestInstall)
#include "test_install.moc"
