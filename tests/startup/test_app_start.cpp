#include "app/app_entry.h"
#include "app/desktop/desktop_controller.h"
#include "app/library/ui/library_page.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/session/main_session.h"
#include "app/startup/ui/tessaly.h"
#include "app/store/clip_store.h"
#include "tests/support/fake_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

// Main-mode start in this process: a plain widget stands in for the host window.
class TestAppStart : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<lumo::test::FakeChannel> m_channel;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    QString configDir() const { return path(u"roaming/lumoC"_s); }

    void start(const QStringList& arguments = {}) {
        lumo::HostContext context;
        context.window = m_window.get();
        context.channel = m_channel.get();
        context.arguments = arguments;
        context.applicationSupportDirectory = path(u"local/lumo"_s);
        lumo::startApplication(context);
    }

    void writeConfig(const QByteArray& json) {
        QDir().mkpath(configDir());
        QFile file(configDir() + u"/storage-location.json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    QString failureText() const {
        const auto* label = m_window->findChild<QLabel*>(u"startupFailureText"_s);
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("APPDATA", path(u"roaming"_s).toUtf8());
        m_window = std::make_unique<QWidget>();
        m_channel = std::make_unique<lumo::test::FakeChannel>();
    }

    void cleanup() {
        // As quitting does: the quick bar's launch (of this test program) has ended first.
        if (auto* page = m_window->findChild<lumo::LibraryPage*>()) {
            lumo::waitFor(page->session().quickBar().dispose());
        }
        m_window.reset(); // closes the store before the directory goes
        m_channel.reset();
        m_dir.reset();
    }

    void freshStartCreatesTheDefaultDatabase() {
        start();
        QTRY_VERIFY(m_window->findChild<lumo::Tessaly*>());
        QVERIFY(QFile::exists(configDir() + u"/tessaly.sqlite"_s));
        QVERIFY(!QFile::exists(configDir() + u"/storage-location.json"_s));
        QCOMPARE(m_window->windowTitle(), u"Lumo"_s);
        // 1100 × 720 where the screen has room for it (and its frame); cut down to the screen
        // where it has not (the offscreen screen is 800 wide).
        const QRect area = m_window->screen()->availableGeometry();
        if (area.width() >= 1200 && area.height() >= 800) {
            QCOMPARE(m_window->size(), QSize(1100, 720));
        } else {
            QVERIFY(m_window->width() <= 1100 && m_window->height() <= 720);
            QVERIFY(area.contains(m_window->geometry()));
            QVERIFY(m_window->width() >= std::min(1100, area.width() - 40));
        }
        QCOMPARE(m_window->minimumSize(), QSize(420, 500));
        QVERIFY(m_window->testAttribute(Qt::WA_TranslucentBackground));
        // The host shows the window after its first frame; the module does not.
        QVERIFY(!m_window->isVisible());
        QVERIFY(!m_window->findChild<lumo::Tessaly*>()->hidden());
    }

    void hiddenFlagReachesTheRoot() {
        start({u"--autostart"_s, u"--hidden"_s});
        QTRY_VERIFY(m_window->findChild<lumo::Tessaly*>());
        QVERIFY(m_window->findChild<lumo::Tessaly*>()->hidden());
    }

    void customDatabaseIsUsedWhereItLies() {
        const QString custom = path(u"usb/my.sqlite"_s);
        QDir().mkpath(path(u"usb"_s));
        const QString id = [&] {
            auto store = lumo::waitFor(lumo::ClipStore::open(custom));
            const QString saved = lumo::waitFor(store->save(std::nullopt, u"on the stick"_s));
            lumo::waitFor(store->close());
            return saved;
        }();
        writeConfig(R"({"path":")" + custom.toUtf8() + R"("})");
        start();
        QTRY_VERIFY(m_window->findChild<lumo::Tessaly*>());
        lumo::ClipStore& store = m_window->findChild<lumo::Tessaly*>()->store();
        QCOMPARE(store.path(), custom);
        QCOMPARE(lumo::waitFor(store.load(id))->text, u"on the stick"_s);
        QVERIFY(!QFile::exists(configDir() + u"/tessaly.sqlite"_s));
    }

    void missingCustomDatabaseIsNeverRecreated() {
        const QString custom = path(u"usb/tessaly.sqlite"_s);
        writeConfig(R"({"path":")" + custom.toUtf8() + R"("})");
        start();
        QTRY_VERIFY(!failureText().isEmpty());
        QVERIFY(failureText().startsWith(u"Lumo 启动失败，请检查本地存储权限。\n"_s));
        QVERIFY(failureText().contains(
            u"自定义存储位置不可用，请连接原磁盘或恢复原目录。不会创建空数据库替代原记录。"_s));
        QVERIFY(failureText().contains(custom));
        QVERIFY(m_window->isVisible());
        QVERIFY(!QFile::exists(custom));
        QVERIFY(!QFile::exists(configDir() + u"/tessaly.sqlite"_s));
        QVERIFY(!m_window->findChild<lumo::Tessaly*>());
    }

    void invalidConfigurationEndsOnTheFailureScreen() {
        writeConfig(R"({"path":"relative.sqlite"})");
        start();
        QTRY_VERIFY(!failureText().isEmpty());
        QVERIFY(failureText().contains(u"存储位置配置无效，请恢复 storage-location.json"_s));
        QVERIFY(!QFile::exists(configDir() + u"/tessaly.sqlite"_s));
    }

    void unopenableDatabaseEndsOnTheFailureScreenUntouched() {
        const QString custom = path(u"usb/tessaly.sqlite"_s);
        QDir().mkpath(path(u"usb"_s));
        QFile file(custom);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        writeConfig(R"({"path":")" + custom.toUtf8() + R"("})");
        start();
        QTRY_VERIFY(!failureText().isEmpty());
        QVERIFY(!m_window->findChild<lumo::Tessaly*>());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(4096, 'x'));
    }

    // A configuration that names something other than a database ends on the failure screen in
    // Chinese, naming the path, and leaves the thing as it was: mode, content and the names
    // beside it. A FIFO is never opened, so the start does not wait for a writer.
    void customLocationThatIsNoDatabaseIsLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notADatabase = u"该文件不是 Lumo 数据库，Lumo 不会打开或改动它"_s;
        const QString notAFile = u"数据库路径不是普通文件，Lumo 不会打开或改动它"_s;
        QTest::newRow("text file") << u"text"_s << notADatabase;
        QTest::newRow("link to a text file") << u"link"_s << notADatabase;
        QTest::newRow("empty file") << u"empty"_s << notADatabase;
        QTest::newRow("FIFO") << u"fifo"_s << notAFile;
        QTest::newRow("directory") << u"directory"_s << notAFile;
        QTest::newRow("character device") << u"device"_s << notAFile;
    }
    void customLocationThatIsNoDatabaseIsLeftAlone() {
#if !defined(Q_OS_UNIX)
        QSKIP("FIFOs, devices and file modes are POSIX");
#else
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QDir().mkpath(path(u"usb"_s));
        const QString text = path(u"usb/notes.txt"_s);
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("shopping list\n");
        file.close();
        QString custom = path(u"usb/tessaly.sqlite"_s);
        const QByteArray name = QFile::encodeName(custom);
        if (kind == u"text"_s) {
            custom = text;
        } else if (kind == u"link"_s) {
            QVERIFY(QFile::link(text, custom));
        } else if (kind == u"empty"_s) {
            QVERIFY(QFile(custom).open(QIODevice::WriteOnly));
        } else if (kind == u"fifo"_s) {
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else if (kind == u"directory"_s) {
            QVERIFY(QDir().mkdir(custom));
        } else if (kind == u"device"_s) {
            custom = u"/dev/null"_s;
        }
        const auto stateOf = [](const QString& at) {
            struct stat info {};
            ::stat(QFile::encodeName(at).constData(), &info);
            QFile opened(at);
            const QFileInfo where(at);
            const QByteArray head =
                where.isFile() && opened.open(QIODevice::ReadOnly) ? opened.read(4096) : "";
            return u"%1 %2 "_s.arg(info.st_mode, 0, 8).arg(qint64(info.st_size)) +
                   QString::fromLatin1(head.toHex()) + u" "_s +
                   QDir(where.absolutePath())
                       .entryList({where.fileName() + u"*"_s}, QDir::AllEntries | QDir::System)
                       .join(u',');
        };
        if (kind != u"device"_s) {
            QCOMPARE(::chmod(QFile::encodeName(custom).constData(), 0644), 0);
        }
        const QString before = stateOf(custom);
        const QString textBefore = stateOf(text);
        writeConfig(R"({"path":")" + custom.toUtf8() + R"("})");
        start();
        QTRY_VERIFY(!failureText().isEmpty());
        QVERIFY(!m_window->findChild<lumo::Tessaly*>());
        QVERIFY2(failureText().contains(message), qPrintable(failureText()));
        QVERIFY2(failureText().contains(custom), qPrintable(failureText()));
        QCOMPARE(stateOf(custom), before);
        QCOMPARE(stateOf(text), textBefore);
        QVERIFY(!QFile::exists(configDir() + u"/tessaly.sqlite"_s));
#endif
    }

    // A configuration file that is a FIFO is never read (that would wait for a writer).
    void configurationThatIsNoFileEndsOnTheFailureScreen() {
#if !defined(Q_OS_UNIX)
        QSKIP("FIFOs are POSIX");
#else
        QDir().mkpath(configDir());
        const QByteArray config = QFile::encodeName(configDir() + u"/storage-location.json"_s);
        QCOMPARE(::mkfifo(config.constData(), 0600), 0);
        start();
        QTRY_VERIFY(!failureText().isEmpty());
        QVERIFY(failureText().contains(u"存储位置配置无效，请恢复 storage-location.json"_s));
        QVERIFY(!QFile::exists(configDir() + u"/tessaly.sqlite"_s));
#endif
    }

    // What a move of the database that was cut off left in the chosen folder is gone after the
    // next start; nothing else there is touched.
    void leftoverOfACutOffMoveIsClearedAtStart() {
        QDir().mkpath(configDir());
        QDir().mkpath(path(u"chosen"_s));
        const QString partial = path(u"chosen/tessaly.sqlite.relocating"_s);
        const QString plugins = path(u"chosen/plugins"_s);
        QDir().mkpath(plugins + u"/screenshot"_s);
        for (const QString& file : {partial, partial + u"-journal"_s, path(u"chosen/mine.txt"_s),
                                    plugins + u"/screenshot/state.json"_s}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("history pieces");
        }
        const QString note = configDir() + u"/tessaly.sqlite.relocation"_s;
        QFile f(note);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"partial":")" + partial.toUtf8() + R"(","plugins":")" + plugins.toUtf8() +
                R"("})");
        f.close();
        start();
        QTRY_VERIFY(m_window->findChild<lumo::Tessaly*>());
        QCOMPARE(QDir(path(u"chosen"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{u"mine.txt"_s});
        QVERIFY(!QFile::exists(note));
        QVERIFY(QFile::exists(configDir() + u"/tessaly.sqlite"_s));
    }

    void escapeHidesTheWindowOrClosesTheNote() {
        start();
        QTRY_VERIFY(m_window->findChild<lumo::Tessaly*>());
        auto& controller = m_window->findChild<lumo::Tessaly*>()->controller();
        QTRY_VERIFY(controller.initialized());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        // The offscreen desktop has no tray: hiding minimises, so the window stays reachable.
        QVERIFY(!controller.trayReady());
        QTest::keyClick(m_window.get(), Qt::Key_Escape, Qt::ControlModifier);
        QTest::qWait(50);
        QVERIFY(!m_window->isMinimized());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(m_window->isMinimized());

        // In the note window Escape runs the library page's note close: the notepad saves and
        // the window leaves note-window mode (hidden: minimised, as there is no tray).
        m_window->showNormal();
        lumo::waitFor(controller.openNoteWindow());
        QVERIFY(controller.noteWindowMode());
        m_window->showNormal();
        QTRY_VERIFY(m_window->isActiveWindow());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!controller.noteWindowMode());
        QTRY_VERIFY(m_window->isMinimized());

        // Escape goes to whatever note close is installed, and nothing else happens.
        m_window->showNormal();
        lumo::waitFor(controller.openNoteWindow());
        QVERIFY(controller.noteWindowMode());
        m_window->showNormal();
        QTRY_VERIFY(m_window->isActiveWindow());
        int closed = 0;
        controller.setNoteCloseCallback([&closed]() -> lumo::Task<> {
            ++closed;
            co_return;
        });
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_COMPARE(closed, 1);
        QVERIFY(!m_window->isMinimized());
    }
};

QTEST_MAIN(TestAppStart)
#include "test_app_start.moc"
