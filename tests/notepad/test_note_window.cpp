// The real lumo on a private X display with a window manager (scripts/with-desktop --wm): the
// notepad hotkey opens the note window, what is typed there reaches the database when the window
// loses the focus, when the hotkey is pressed again, and even when the program is killed.

#include "app/core/async.h"
#include "app/store/clip_store.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/lumo_process.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <utility>

using namespace Qt::StringLiterals;

using lumo::test::xdotool;

class TestNoteWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_lumo;
    std::unique_ptr<QProcess> m_other;

    QString databasePath() const { return m_dir->filePath(u"appdata/lumoC/tessaly.sqlite"_s); }

    // The notepad module is switched on before the first start.
    void seedDatabase() {
        const QString dir = QFileInfo(databasePath()).path();
        QVERIFY(QDir().mkpath(dir));
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        auto store = lumo::waitFor(lumo::ClipStore::open(databasePath()));
        lumo::waitFor(store->setSetting(
            u"extensions.v1"_s,
            uR"({"translationSource":"official","clipboard":{"installed":true,"enabled":true},)"
            uR"("notepad":{"installed":true,"enabled":true}})"_s));
        lumo::waitFor(store->close());
    }

    // Starts Lumo and waits until the notepad hotkey is registered (told by a debug line; the
    // hotkeys are registered again once the modules are known).
    void launch() {
        seedDatabase();
        qputenv("QT_LOGGING_RULES", "lumo.desktop.debug=true");
        m_lumo = lumo::test::startLumo(m_dir->path(), {}, QProcess::SeparateChannels);
        qunsetenv("QT_LOGGING_RULES");
        QVERIFY(m_lumo);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(u"^Lumo$"_s).isEmpty(), 10'000);
        QString errors;
        const QRegularExpression notepadKey(u"hotkeys registered:.*\\bnotepad\\b"_s);
        const bool registered = QTest::qWaitFor(
            [&] {
                errors += QString::fromUtf8(m_lumo->readAllStandardError());
                return errors.contains(notepadKey);
            },
            20'000);
        QVERIFY2(registered, qPrintable(u"no notepad hotkey; Lumo wrote: "_s + errors));
    }

    QString visibleWindow(const QString& name) {
        return xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                        QString::number(m_lumo->processId()), u"--name"_s, name})
            .section(u'\n', 0, 0);
    }

    // The visible window titled exactly "Lumo · 记事本": xdotool's pattern is matched byte-wise and
    // may take the main window too, so the title is read back.
    QString noteWindow() {
        const QString window = visibleWindow(u"记事本"_s);
        if (window.isEmpty() || xdotool({u"getwindowname"_s, window}) != u"Lumo · 记事本"_s) {
            return {};
        }
        return window;
    }

    // Presses the notepad hotkey once and waits for the note window (the hotkey toggles it).
    QString openNoteWindow() {
        xdotool({u"key"_s, u"alt+shift+n"_s});
        QString window;
        const bool shown =
            QTest::qWaitFor([&] { return !(window = noteWindow()).isEmpty(); }, 20'000);
        return shown ? window : QString();
    }

    // The window has the keyboard focus.
    bool windowFocused(const QString& window) { return xdotool({u"getwindowfocus"_s}) == window; }

    // Clicks into the body field (the middle of the window), as the user starts writing, once the
    // window stands still on the screen.
    void clickIntoBody(const QString& window) {
        waitUntilAtRest(window);
        xdotool({u"mousemove"_s, u"--window"_s, window, u"500"_s, u"330"_s, u"click"_s, u"1"_s});
        QTest::qWait(200);
    }

    // The window manager lets a window restored from the taskbar glide in from below the screen
    // first.
    void waitUntilAtRest(const QString& window) {
        const QStringList screenSize = xdotool({u"getdisplaygeometry"_s}).split(u' ');
        QCOMPARE(screenSize.size(), 2);
        const QRect screen(0, 0, screenSize[0].toInt(), screenSize[1].toInt());
        QRect before;
        const bool inPlace = QTest::qWaitFor(
            [&] {
                const QRect now = lumo::test::windowGeometry(window.toULongLong());
                return screen.contains(now) && std::exchange(before, now) == now;
            },
            5'000);
        QVERIFY2(inPlace, "the note window did not come to rest on the screen");
    }

    QString noteBodies() {
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(5'000);
        SQLite::Statement select(db, "SELECT body FROM notes ORDER BY created_at");
        QStringList bodies;
        while (select.executeStep()) {
            bodies << QString::fromStdString(select.getColumn(0).getString());
        }
        return bodies.join(u'|');
    }

    // revision = the newest revision row and one journal row per change, for every note.
    void expectConsistentTables() {
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(5'000);
        QCOMPARE(QString::fromStdString(db.execAndGet("PRAGMA quick_check").getString()), u"ok"_s);
        QCOMPARE(db.execAndGet("SELECT count(*) FROM notes n WHERE revision <> (SELECT "
                               "max(revision) FROM note_revisions r WHERE r.note_id = n.id) OR "
                               "revision <> (SELECT count(*) FROM note_changes c WHERE "
                               "c.note_id = n.id)")
                     .getInt(),
                 0);
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void cleanup() {
        for (auto* process : {m_lumo.get(), m_other.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        m_lumo.reset();
        m_other.reset();
        m_dir.reset();
    }

    void hotkeyOpensAndFocusLossSavesAndCloses() {
        launch();
        const QString window = openNoteWindow();
        QVERIFY2(!window.isEmpty(), "the notepad hotkey opened no note window");
        clickIntoBody(window);
        QTRY_VERIFY_WITH_TIMEOUT(windowFocused(window), 5'000);
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"first thought"_s});

        // Another program's window is clicked: the note is saved and the window goes.
        m_other = std::make_unique<QProcess>();
        m_other->start(u"xmessage"_s, {u"-geometry"_s, u"300x100+1500+900"_s, u"other"_s});
        QVERIFY(m_other->waitForStarted());
        QString other;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(other = xdotool({u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"Xmessage"_s})
                          .section(u'\n', 0, 0))
                 .isEmpty(),
            5'000);
        xdotool({u"mousemove"_s, u"--window"_s, other, u"20"_s, u"20"_s, u"click"_s, u"1"_s});
        xdotool({u"windowactivate"_s, other});
        QTRY_VERIFY_WITH_TIMEOUT(noteWindow().isEmpty(), 5'000);
        QTRY_COMPARE_WITH_TIMEOUT(noteBodies(), u"first thought"_s, 5'000);

        // Open again (a new empty note), type, and press the hotkey once more: saved and closed.
        const QString again = openNoteWindow();
        QVERIFY(!again.isEmpty());
        clickIntoBody(again);
        QTRY_VERIFY_WITH_TIMEOUT(windowFocused(again), 5'000);
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"second"_s});
        xdotool({u"key"_s, u"alt+shift+n"_s});
        QTRY_VERIFY_WITH_TIMEOUT(noteWindow().isEmpty(), 5'000);
        QTRY_COMPARE_WITH_TIMEOUT(noteBodies(), u"first thought|second"_s, 5'000);
        expectConsistentTables();
    }

    // Opened over the main window the note window has the keyboard at once, without a click: its
    // keys reach the body, Ctrl+N starts a second note and Ctrl+S saves it.
    void shortcutsWorkWithoutAClick() {
        launch();
        // The user works in the main window first: it has the keyboard.
        const QString main = visibleWindow(u"^Lumo$"_s);
        waitUntilAtRest(main);
        xdotool({u"mousemove"_s, u"--window"_s, main, u"85"_s, u"203"_s, u"click"_s, u"1"_s});
        QTRY_VERIFY_WITH_TIMEOUT(windowFocused(main), 5'000);
        QTest::qWait(500);
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"abc"_s});
        QTest::qWait(300);
        const QString window = openNoteWindow();
        QVERIFY2(!window.isEmpty(), "the notepad hotkey opened no note window");
        waitUntilAtRest(window);
        QTRY_VERIFY_WITH_TIMEOUT(windowFocused(window), 5'000);
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"old note"_s});
        xdotool({u"key"_s, u"ctrl+s"_s});
        QTRY_COMPARE_WITH_TIMEOUT(noteBodies(), u"old note"_s, 5'000);
        xdotool({u"key"_s, u"ctrl+n"_s});
        QTest::qWait(300);
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"new note"_s});
        xdotool({u"key"_s, u"ctrl+s"_s});
        QTRY_COMPARE_WITH_TIMEOUT(noteBodies(), u"old note|new note"_s, 5'000);
        QVERIFY(!noteWindow().isEmpty());
        expectConsistentTables();
    }

    void killOneSecondAfterTypingKeepsTheText() {
        launch();
        const QString window = openNoteWindow();
        QVERIFY(!window.isEmpty());
        clickIntoBody(window);
        // As a person does: type once the window has the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(windowFocused(window), 5'000);
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"survives the kill"_s});
        QTest::qWait(1'000);
        ::kill(static_cast<pid_t>(m_lumo->processId()), SIGKILL);
        QVERIFY(m_lumo->waitForFinished(5'000));
        QCOMPARE(noteBodies(), u"survives the kill"_s);
        expectConsistentTables();
    }
};

QTEST_GUILESS_MAIN(TestNoteWindow)
#include "test_note_window.moc"
