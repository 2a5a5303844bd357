// The ways into and out of the note window on a library page over a real database: the
// extensions page's button and the plug-in command open it, a second command saves and closes it,
// a screenshot saves and closes it first, and quitting saves what was typed.

#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/library/library_actions.h"
#include "app/notepad/ui/notepad_page.h"
#include "app/shell/ui/lumo_shell.h"
#include "tests/library_ui/page_fixture.h"
#include "tests/support/store_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using lumo::test::PageFixture;
using lumo::test::queryInt;
using lumo::test::queryText;

namespace {

void enableModules(PageFixture& f, bool notepad) {
    const QString modules =
        uR"({"translationSource":"official","clipboard":{"installed":true,"enabled":true},)"
        uR"("screenshot":{"installed":true,"enabled":true},)"
        uR"("notepad":{"installed":true,"enabled":%1}})"_s.arg(notepad ? u"true"_s : u"false"_s);
    lumo::waitFor(f.store->setSetting(u"extensions.v1"_s, modules));
}

bool dispatchNotepad(PageFixture& f) {
    return lumo::waitFor(f.session->registry().dispatch(u"app.lumo.notepad"_s, u"open"_s));
}

void typeInNote(lumo::NotepadPage* notepad, const QString& text) {
    notepad->bodyField()->setFocus();
    QTest::keyClicks(notepad->bodyField(), text);
}

// Keys typed into the window, as the window system delivers them: to its focus widget.
void typeIntoWindow(QWindow* window, const QString& text) {
    for (const QChar c : text) {
        QTest::keyClick(window, c.toLatin1());
    }
}

} // namespace

class TestNotepadEntry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void extensionsButtonOpensNoteWindow() {
        PageFixture f;
        enableModules(f, true);
        QVERIFY(f.open());
        f.page->selectSection(u"plugins"_s);
        QPushButton* open = nullptr;
        QTRY_VERIFY((open = [&]() -> QPushButton* {
            for (auto* b : f.page->findChildren<QPushButton*>()) {
                if (b->text() == u"打开记事本"_s && b->isVisible()) {
                    return b;
                }
            }
            return nullptr;
        }()));
        open->click();
        QTRY_VERIFY(f.desktop->noteWindowMode());
        QTRY_VERIFY(f.page->notepadPage());
        QTRY_COMPARE(f.window->windowTitle(), u"Lumo · 记事本"_s);
        QVERIFY(f.page->notepadPage()->isVisible());
        QVERIFY(!f.page->shell()->isVisible());
    }

    void secondCommandSavesAndCloses() {
        PageFixture f;
        enableModules(f, true);
        QVERIFY(f.open());
        dispatchNotepad(f);
        QTRY_VERIFY(f.page->notepadPage());
        typeInNote(f.page->notepadPage(), u"quick idea"_s);
        dispatchNotepad(f);
        QTRY_VERIFY(!f.desktop->noteWindowMode());
        QCOMPARE(queryText(*f.store, "SELECT body FROM notes"), u"quick idea"_s);
        QTRY_VERIFY(!f.page->notepadPage());
        QVERIFY(f.page->shell()->isVisible());
        QTRY_COMPARE(f.window->windowTitle(), u"Lumo"_s);
    }

    // The library had the keyboard (a field of it the focus) when the note window opened: what is
    // typed into the window reaches the body, Ctrl+S saves and Ctrl+N starts a second note.
    void keysReachTheNoteOpenedOverTheLibrary() {
        PageFixture f;
        enableModules(f, true);
        QVERIFY(f.open());
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.page->selectSection(u"clipboard"_s);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = [&]() -> QLineEdit* {
            for (auto* e : f.page->shell()->findChildren<QLineEdit*>()) {
                if (e->isVisible() && e->isEnabled()) {
                    return e;
                }
            }
            return nullptr;
        }()));
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        dispatchNotepad(f);
        QTRY_VERIFY(f.page->notepadPage());
        lumo::NotepadPage* notepad = f.page->notepadPage();
        QTRY_VERIFY(notepad->isVisible());
        QTest::qWait(100);
        QWindow* window = f.window->windowHandle();
        typeIntoWindow(window, u"old"_s);
        QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_S));
        QTRY_COMPARE(queryText(*f.store, "SELECT group_concat(body, '|') FROM notes"), u"old"_s);
        QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_N));
        QTRY_VERIFY(!notepad->draft().id);
        typeIntoWindow(window, u"new"_s);
        QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_S));
        QTRY_COMPARE(queryText(*f.store, "SELECT group_concat(body, '|') FROM notes"),
                     u"old|new"_s);
        QCOMPARE(QApplication::focusWidget(), notepad->bodyField());
    }

    void disabledNotepadDoesNothing() {
        PageFixture f;
        enableModules(f, false);
        QVERIFY(f.open());
        lumo::waitFor(f.session->actions().openNotepad());
        QTest::qWait(50);
        QVERIFY(!f.desktop->noteWindowMode());
        QVERIFY(!f.page->notepadPage());
    }

    void screenshotSavesAndClosesTheNoteFirst() {
        PageFixture f;
        enableModules(f, true);
        QVERIFY(f.open());
        dispatchNotepad(f);
        QTRY_VERIFY(f.page->notepadPage());
        typeInNote(f.page->notepadPage(), u"before the screenshot"_s);
        f.session->actions().setScreenshotWait(1, std::chrono::milliseconds(10));
        lumo::waitFor(f.session->actions().startScreenshot(false));
        QVERIFY(!f.desktop->noteWindowMode());
        QCOMPARE(queryText(*f.store, "SELECT body FROM notes"), u"before the screenshot"_s);
        bool captured = false;
        for (const auto& call : f.channel.calls) {
            captured = captured || call.first == u"startScreenshot"_s;
        }
        QVERIFY(captured);
    }

    void quitSavesTheOpenNote() {
        PageFixture f;
        enableModules(f, true);
        QVERIFY(f.open());
        int exitCode = -1;
        f.desktop->setExitHandler([&exitCode](int code) { exitCode = code; });
        dispatchNotepad(f);
        QTRY_VERIFY(f.page->notepadPage());
        typeInNote(f.page->notepadPage(), u"typed just before quitting"_s);
        lumo::waitFor(f.desktop->quit());
        QCOMPARE(exitCode, 0);
        // The page's store is closed: read the file again.
        auto store = lumo::waitFor(lumo::ClipStore::open(f.store->path()));
        QCOMPARE(queryText(*store, "SELECT body FROM notes"), u"typed just before quitting"_s);
        QCOMPARE(queryInt(*store, "SELECT count(*) FROM note_changes"), 1);
        lumo::waitFor(store->close());
    }
};

QTEST_MAIN(TestNotepadEntry)
#include "test_notepad_entry.moc"
