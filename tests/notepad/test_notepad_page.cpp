#include "app/notepad/note_repository.h"
#include "app/notepad/ui/note_history_dialog.h"
#include "app/notepad/ui/notepad_page.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/glass_theme.h"
#include "tests/support/store_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace Qt::StringLiterals;
using lumo::GlassDialog;
using lumo::Note;
using lumo::NotepadPage;
using lumo::NoteRepository;
using lumo::test::queryInt;
using lumo::test::queryText;

namespace {

GlassDialog* visibleDialog() {
    return GlassDialog::active();
}

// Clicks the button with this text in the visible dialog; false when there is none.
bool answerDialog(const QString& button) {
    GlassDialog* dialog = visibleDialog();
    if (!dialog) {
        return false;
    }
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == button) {
            b->click();
            return true;
        }
    }
    return false;
}

void clickRow(QListView* list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestNotepadPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void continuousTypingSavesOnceAfterTheLastKeystroke();
    void tagsAloneSaveNothing();
    void countsCodePoints_data();
    void countsCodePoints();
    void twoQuickSavesRunInOrderAndWriteOnce();
    void trashThenRestoreFromTrashView();
    void searchReloadsTheList();
    void saveToNoteTrashedElsewhereKeepsText();
    void tooLargeNoteKeepsTextAndDisk();
    void pinTogglesAndSaves();
    void historyRestoresRevision();
    void closingHistoryGivesKeysToEditor();
    void saveAndCloseRunsCloseAfterSave();
    void failedCloseLeavesPageOpen();
    void narrowLayoutUsesDrawer();
    void longLineRoundTrips_data();
    void longLineRoundTrips();
    void repeatedPastesStayInPieces();

private:
    void makePage(NotepadPage::CloseAction close = {});
    qint64 changes() { return queryInt(*m_store, "SELECT count(*) FROM note_changes"); }
    Note storedNote(const QString& title, const QString& body);

    std::unique_ptr<lumo::test::StoreFixture> m_files;
    std::unique_ptr<lumo::ClipStore> m_store;
    std::unique_ptr<NotepadPage> m_page;
    int m_closed = 0;
};

void TestNotepadPage::init() {
    m_files = std::make_unique<lumo::test::StoreFixture>();
    m_files->clock.set(1'700'000'000'000);
    m_store = m_files->open();
    m_closed = 0;
}

void TestNotepadPage::cleanup() {
    while (GlassDialog* dialog = visibleDialog()) {
        dialog->reject();
    }
    m_page.reset();
    QTest::qWait(10);
    m_store.reset();
    m_files.reset();
}

void TestNotepadPage::makePage(NotepadPage::CloseAction close) {
    if (!close) {
        close = [this]() -> lumo::Task<> {
            ++m_closed;
            co_return;
        };
    }
    m_page = std::make_unique<NotepadPage>(*m_store, std::move(close));
    lumo::GlassTheme::light().apply(m_page.get());
    m_page->resize(900, 640);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QTest::qWait(20);
}

Note TestNotepadPage::storedNote(const QString& title, const QString& body) {
    NoteRepository notes(*m_store);
    return *lumo::waitFor(notes.saveNote(std::nullopt, title, body, QString(), false));
}

void TestNotepadPage::continuousTypingSavesOnceAfterTheLastKeystroke() {
    makePage();
    m_page->bodyField()->setFocus();
    // 12 keystrokes 150 ms apart: 1.65 s of typing, more than twice the debounce.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(m_page->bodyField(), char('a' + i));
        QTest::qWait(150);
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    QCOMPARE(changes(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(changes(), 1, 3000);
    QVERIFY2(sinceLast.elapsed() >= NotepadPage::kDebounceMillis - 160,
             qPrintable(QString::number(sinceLast.elapsed())));
    QTest::qWait(900);
    QCOMPARE(changes(), 1);
    QCOMPARE(queryText(*m_store, "SELECT body FROM notes"), u"abcdefghijkl"_s);
    QVERIFY(m_page->draft().id);
    QCOMPARE(m_page->notes().size(), 1);
}

void TestNotepadPage::tagsAloneSaveNothing() {
    makePage();
    m_page->tagsField()->setFocus();
    m_page->tagsField()->insert(u"a，b"_s); // typed with an input method
    QTest::qWait(NotepadPage::kDebounceMillis + 300);
    QCOMPARE(queryInt(*m_store, "SELECT count(*) FROM notes"), 0);
    QVERIFY(!m_page->draft().id);
    QTest::keyClicks(m_page->titleField(), u"T"_s);
    QTRY_COMPARE_WITH_TIMEOUT(queryInt(*m_store, "SELECT count(*) FROM notes"), 1, 3000);
    QCOMPARE(queryText(*m_store, "SELECT title || '|' || tags FROM notes"), u"T|a, b"_s);
}

void TestNotepadPage::countsCodePoints_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two letters and an emoji") << u"ab😀"_s << u"3 字"_s;
    QTest::newRow("empty") << QString() << u"0 字"_s;
    QTest::newRow("CJK and line feed") << u"记事\n本"_s << u"4 字"_s;
}

void TestNotepadPage::countsCodePoints() {
    QFETCH(QString, body);
    QFETCH(QString, shown);
    makePage();
    m_page->bodyField()->setPlainText(body);
    QCOMPARE(m_page->countLabel()->text(), shown);
    QCOMPARE(m_page->copyButton()->isEnabled(), !body.isEmpty());
}

void TestNotepadPage::twoQuickSavesRunInOrderAndWriteOnce() {
    makePage();
    m_page->bodyField()->setFocus();
    QTest::keyClicks(m_page->bodyField(), u"hello"_s);
    QTest::keySequence(m_page.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QTest::keySequence(m_page.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QTRY_VERIFY(m_page->draft().id.has_value());
    QTest::qWait(NotepadPage::kDebounceMillis + 200);
    QCOMPARE(changes(), 1);
    QCOMPARE(queryInt(*m_store, "SELECT count(*) FROM note_revisions"), 1);
    QCOMPARE(queryInt(*m_store, "SELECT count(*) FROM notes"), 1);
    QVERIFY(!m_page->saving());
    QCOMPARE(m_page->statusLabel()->text(), QString::fromUtf16(NotepadPage::kStatusIdle));
}

void TestNotepadPage::trashThenRestoreFromTrashView() {
    const Note note = storedNote(u"旧笔记"_s, u"内容"_s);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 1);
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    QCOMPARE(m_page->titleField()->text(), u"旧笔记"_s);

    m_page->trashButton()->click();
    QTRY_VERIFY(visibleDialog());
    QCOMPARE(visibleDialog()->windowTitle(), u"移到回收站？"_s);
    QVERIFY(answerDialog(u"移到回收站"_s));
    QTRY_COMPARE(queryInt(*m_store, "SELECT deleted FROM notes"), 1);
    QTRY_VERIFY(!m_page->draft().id);
    QCOMPARE(m_page->titleField()->text(), QString());
    QTRY_COMPARE(m_page->notes().size(), 0);

    m_page->trashSwitch()->click();
    QVERIFY(m_page->trashView());
    QTRY_COMPARE(m_page->notes().size(), 1);
    QVERIFY(m_page->notes().first().deleted);
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    QVERIFY(!m_page->trashView());
    QVERIFY(!m_page->trashSwitch()->isChecked());
    QCOMPARE(queryInt(*m_store, "SELECT deleted FROM notes"), 0);
    QCOMPARE(m_page->titleField()->text(), u"旧笔记"_s);
    QCOMPARE(m_page->bodyField()->toPlainText(), u"内容"_s);
    QTRY_COMPARE(m_page->notes().size(), 1);
    QVERIFY(!m_page->notes().first().deleted);
}

void TestNotepadPage::searchReloadsTheList() {
    storedNote(u"Alpha"_s, u"one"_s);
    storedNote(u"beta"_s, u"two"_s);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 2);
    QTest::keyClicks(m_page->searchField(), u"ALP"_s);
    QTRY_COMPARE(m_page->notes().size(), 1);
    QCOMPARE(m_page->notes().first().title, u"Alpha"_s);
}

void TestNotepadPage::saveToNoteTrashedElsewhereKeepsText() {
    const Note note = storedNote(u"t"_s, u"b"_s);
    storedNote(u"other"_s, u"x"_s);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 2);
    m_page->noteList()->scrollToTop();
    const int row = m_page->notes().first().id == note.id ? 0 : 1;
    clickRow(m_page->noteList(), row);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    lumo::waitFor(NoteRepository(*m_store).deleteNote(note.id));
    const qint64 before = changes();

    m_page->bodyField()->setFocus();
    QTest::keyClicks(m_page->bodyField(), u" more"_s);
    QTest::keySequence(m_page.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QTRY_COMPARE(m_page->message(), std::optional<QString>(u"笔记已删除，请新建后再保存"_s));
    QVERIFY(m_page->messageLabel()->isVisible());
    QCOMPARE(m_page->bodyField()->toPlainText(), u"b more"_s);
    QCOMPARE(changes(), before);

    // Neither another note nor a new one replaces the unsaved text.
    clickRow(m_page->noteList(), 0);
    QTest::qWait(200);
    QTest::keySequence(m_page.get(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QTest::qWait(200);
    QCOMPARE(m_page->draft().id, std::optional<QString>(note.id));
    QCOMPARE(m_page->bodyField()->toPlainText(), u"b more"_s);
    QCOMPARE(changes(), before);
}

void TestNotepadPage::tooLargeNoteKeepsTextAndDisk() {
    const Note note = storedNote(u"t"_s, u"small"_s);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 1);
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    // Lines of 99 letters, one byte over the limit with the title.
    QString big = QString(99, u'x').append(u'\n').repeated(NoteRepository::kMaxNoteBytes / 100);
    big += QString(NoteRepository::kMaxNoteBytes - big.size(), u'y');
    m_page->bodyField()->setPlainText(big);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->message(), std::optional<QString>(u"单篇笔记暂限 1 MB"_s),
                              3000);
    QCOMPARE(m_page->bodyField()->toPlainText().size(), big.size());
    QCOMPARE(queryText(*m_store, "SELECT body FROM notes"), u"small"_s);
    QCOMPARE(changes(), 1);
    // The next edit tries again and succeeds once the text fits.
    m_page->bodyField()->setPlainText(u"fits"_s);
    QTRY_COMPARE_WITH_TIMEOUT(queryText(*m_store, "SELECT body FROM notes"), u"fits"_s, 3000);
    QTRY_COMPARE(m_page->message(), std::nullopt);
}

void TestNotepadPage::pinTogglesAndSaves() {
    const Note note = storedNote(u"t"_s, u"b"_s);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 1);
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    QCOMPARE(m_page->pinButton()->toolTip(), u"置顶笔记"_s);
    m_page->pinButton()->click();
    QTRY_COMPARE(queryInt(*m_store, "SELECT pinned FROM notes"), 1);
    QCOMPARE(queryInt(*m_store, "SELECT revision FROM notes"), 2);
    QCOMPARE(m_page->pinButton()->toolTip(), u"取消置顶"_s);
}

void TestNotepadPage::historyRestoresRevision() {
    NoteRepository notes(*m_store);
    std::optional<Note> note =
        lumo::waitFor(notes.saveNote(std::nullopt, u"v1"_s, u"one"_s, {}, false));
    for (int i = 2; i <= 3; ++i) {
        note = lumo::waitFor(
            notes.saveNote(note->id, u"v%1"_s.arg(i), u"body %1"_s.arg(i), {}, false));
    }
    makePage();
    QVERIFY(!m_page->historyButton()->isEnabled());
    QTRY_COMPARE(m_page->notes().size(), 1);
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note->id));
    QVERIFY(m_page->historyButton()->isEnabled());

    m_page->historyButton()->click();
    QTRY_VERIFY(qobject_cast<lumo::NoteHistoryDialog*>(visibleDialog()));
    auto* history = static_cast<lumo::NoteHistoryDialog*>(visibleDialog());
    QCOMPARE(history->findChild<QFrame*>(u"glassDialogCard"_s)->size(), QSize(560, 400));
    QListWidget* list = history->list();
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->text(), u"v1\none"_s);
    // The oldest revision.
    list->scrollToItem(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QTRY_VERIFY(visibleDialog() && visibleDialog()->windowTitle() == u"恢复此版本？"_s);
    QVERIFY(answerDialog(u"恢复"_s));
    QTRY_COMPARE(m_page->titleField()->text(), u"v1"_s);
    QCOMPARE(m_page->bodyField()->toPlainText(), u"one"_s);
    QCOMPARE(queryInt(*m_store, "SELECT revision FROM notes"), 4);
    QCOMPARE(changes(), 4);
}

// Keys typed after "关闭" go through the window to the body, as before the dialog opened.
void TestNotepadPage::closingHistoryGivesKeysToEditor() {
    const Note note = storedNote(u"t"_s, u"body"_s);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 1);
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    m_page->historyButton()->click();
    QTRY_VERIFY(qobject_cast<lumo::NoteHistoryDialog*>(visibleDialog()));
    QVERIFY(QApplication::focusWidget() != m_page->bodyField());
    QVERIFY(answerDialog(u"关闭"_s));
    QTRY_VERIFY(!visibleDialog());
    QTRY_COMPARE(QApplication::focusWidget(), m_page->bodyField());
    QVERIFY(m_page->bodyField()->hasFocus());
    QTest::keyClick(m_page->windowHandle(), Qt::Key_X);
    QTest::keyClick(m_page->windowHandle(), Qt::Key_Y);
    QCOMPARE(m_page->bodyField()->body(), u"bodyxy"_s);
    // The page's keys work again too.
    QTest::keySequence(m_page->windowHandle(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QTRY_COMPARE(queryText(*m_store, "SELECT body FROM notes"), u"bodyxy"_s);
}

void TestNotepadPage::saveAndCloseRunsCloseAfterSave() {
    qint64 changesWhenClosed = -1;
    makePage([this, &changesWhenClosed]() -> lumo::Task<> {
        changesWhenClosed = changes();
        ++m_closed;
        co_return;
    });
    m_page->bodyField()->setFocus();
    QTest::keyClicks(m_page->bodyField(), u"typed"_s);
    QTest::keyClick(m_page->bodyField(), Qt::Key_Escape);
    QTRY_COMPARE(m_closed, 1);
    QCOMPARE(changesWhenClosed, 1);
    QVERIFY(m_page->closing());
    // While closing, a second request does nothing.
    lumo::waitFor(m_page->saveAndClose());
    QCOMPARE(m_closed, 1);
}

void TestNotepadPage::failedCloseLeavesPageOpen() {
    int attempts = 0;
    makePage([&attempts]() -> lumo::Task<> {
        ++attempts;
        throw lumo::StateError(u"window"_s);
        co_return;
    });
    QCOMPARE(lumo::test::errorOf(m_page->saveAndClose()), u"window"_s);
    QCOMPARE(attempts, 1);
    QVERIFY(!m_page->closing());
    QCOMPARE(lumo::test::errorOf(m_page->saveAndClose()), u"window"_s);
    QCOMPARE(attempts, 2);

    // A failing save does not reach the close action.
    const Note note = storedNote(u"t"_s, u"b"_s);
    lumo::waitFor(m_page->reloadList());
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    lumo::waitFor(NoteRepository(*m_store).deleteNote(note.id));
    m_page->bodyField()->setPlainText(u"changed"_s);
    QCOMPARE(lumo::test::errorOf(m_page->saveAndClose()), u"笔记已删除，请新建后再保存"_s);
    QCOMPARE(attempts, 2);
    QVERIFY(!m_page->closing());
}

void TestNotepadPage::narrowLayoutUsesDrawer() {
    storedNote(u"first"_s, u"a"_s);
    const Note second = storedNote(u"second"_s, u"b"_s);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 2);
    QVERIFY(m_page->noteList()->isVisible());
    QVERIFY(!m_page->listButton()->isVisible());

    m_page->resize(600, 600);
    QTRY_VERIFY(m_page->narrow());
    QVERIFY(!m_page->noteList()->isVisible());
    QVERIFY(m_page->listButton()->isVisible());
    QCOMPARE(m_page->listButton()->toolTip(), u"笔记列表"_s);

    m_page->listButton()->click();
    QVERIFY(m_page->drawerOpen());
    QTRY_VERIFY(m_page->noteList()->isVisible());
    const int row = m_page->notes().first().id == second.id ? 0 : 1;
    clickRow(m_page->noteList(), row);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(second.id));
    QVERIFY(!m_page->drawerOpen());
    QVERIFY(!m_page->noteList()->isVisible());

    m_page->resize(900, 600);
    QTRY_VERIFY(!m_page->narrow());
    QVERIFY(m_page->noteList()->isVisible());
    QVERIFY(!m_page->listButton()->isVisible());
}

void TestNotepadPage::longLineRoundTrips_data() {
    QTest::addColumn<QString>("body");
    const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    QString blob(NoteRepository::kMaxNoteBytes - 1, Qt::Uninitialized);
    for (qsizetype i = 0; i < blob.size(); ++i) {
        blob[i] = alphabet[(i * 7 + i / 61) % alphabet.size()];
    }
    QTest::newRow("one line of 1 MiB - 1 byte, nowhere to break") << blob;
    QString mixed = u"记事😀ab"_s.repeated(3000) + u"\r\n"_s + QString(5000, u'x') + u"\ry"_s +
                    QChar(QChar::ParagraphSeparator) + u"z\n\n"_s + QString(3000, u'w') +
                    QChar(QChar::LineSeparator) + u"tail"_s + QChar(QChar::Nbsp);
    QTest::newRow("CJK, emoji and every kind of line break") << mixed;
}

// A long line is held in pieces on screen; what is typed, deleted, copied and saved is the text
// without them, and the text comes back unchanged.
void TestNotepadPage::longLineRoundTrips() {
    QFETCH(QString, body);
    const Note note = storedNote(QString(), body);
    makePage();
    QTRY_COMPARE(m_page->notes().size(), 1);
    clickRow(m_page->noteList(), 0);
    QTRY_COMPARE(m_page->draft().id, std::optional<QString>(note.id));
    lumo::NoteBodyEdit* field = m_page->bodyField();
    QTextDocument* doc = field->document();
    QVERIFY(field->body() == body);
    QCOMPARE(field->codePoints(), NotepadPage::codePoints(body));
    QVERIFY(doc->blockCount() > 2);
    QVERIFY(doc->begin().length() - 1 <= lumo::NoteBodyEdit::kChunk);
    // Within the first line only pieces stand before a position: its offset in the body is the
    // position less one per piece.
    const auto offset = [&](int position) {
        return position - doc->findBlock(position).blockNumber();
    };
    const auto setPosition = [&](int position) {
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(position);
        field->setTextCursor(cursor);
    };
    QString expected = body;

    // A selection across a piece's end copies the characters on both sides, nothing between.
    {
        const int at = doc->begin().next().position();
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(at - 4);
        cursor.setPosition(at + 3, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        field->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), body.mid(offset(at) - 3, 6));
    }

    field->setFocus();
    // Backspace at the start of a piece takes the last character of the one before.
    setPosition(doc->begin().next().position());
    int at = offset(field->textCursor().position());
    QTest::keyClick(field, Qt::Key_Backspace);
    expected.remove(at - 1, 1);
    QTest::keyClick(field, Qt::Key_Q);
    expected.insert(at - 1, u'q');
    // Delete at the end of a piece takes the first character of the next.
    setPosition(doc->begin().next().position() - 1);
    at = offset(field->textCursor().position());
    QTest::keyClick(field, Qt::Key_Delete);
    expected.remove(at, 1);
    // Enter inside a piece breaks the line there.
    setPosition(doc->begin().next().position() + 5);
    at = offset(field->textCursor().position());
    QTest::keyClick(field, Qt::Key_Return);
    expected.insert(at, u'\n');
    // The arrow steps over the end of a piece as over nothing.
    setPosition(doc->begin().next().position() - 1);
    at = offset(field->textCursor().position());
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_R);
    expected.insert(at + 1, u'r');
    // The body stays within the limit: the last character goes.
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    expected.chop(1);

    QVERIFY(field->body() == expected);
    QCOMPARE(m_page->countLabel()->text(),
             QString::number(NotepadPage::codePoints(expected)) + u" 字"_s);
    QTest::keySequence(m_page.get(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QTRY_VERIFY_WITH_TIMEOUT(queryText(*m_store, "SELECT body FROM notes") == expected, 5000);
    QCOMPARE(m_page->message(), std::nullopt);
    lumo::waitFor(m_page->selectNote(note.id));
    QVERIFY(field->body() == expected);
    QCOMPARE(field->codePoints(), NotepadPage::codePoints(expected));
}

// Pasting into the same place again and again grows one piece; it is split again, and an undo
// takes back the paste with its split.
void TestNotepadPage::repeatedPastesStayInPieces() {
    makePage();
    lumo::NoteBodyEdit* field = m_page->bodyField();
    field->setFocus();
    QTest::keyClicks(field, u"ab"_s);
    QTest::keyClick(field, Qt::Key_Left);
    QGuiApplication::clipboard()->setText(QString(1500, u'p'));
    for (int i = 0; i < 10; ++i) {
        field->paste();
        QTest::qWait(1);
    }
    const QString pasted = u"a"_s + QString(15000, u'p') + u"b"_s;
    QVERIFY(field->body() == pasted);
    const auto longest = [field] {
        int length = 0;
        for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next()) {
            length = qMax(length, b.length() - 1);
        }
        return length;
    };
    QTRY_VERIFY(longest() <= 2 * lumo::NoteBodyEdit::kChunk);
    QVERIFY(field->document()->blockCount() >= 15000 / lumo::NoteBodyEdit::kChunk);
    QVERIFY(field->body() == pasted);
    QCOMPARE(field->codePoints(), pasted.size());
    field->undo();
    QVERIFY(field->body() == u"a"_s + QString(13500, u'p') + u"b"_s);
    QCOMPARE(field->codePoints(), 13502);
    QTest::keyClick(field, Qt::Key_X);
    QVERIFY(field->body() == u"a"_s + QString(13500, u'p') + u"xb"_s);
}

QTEST_MAIN(TestNotepadPage)
#include "test_notepad_page.moc"
