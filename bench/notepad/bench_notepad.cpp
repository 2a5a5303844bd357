// The notepad over a real database file:
//  - BM_ListWithQuery: 10,000 notes (every 100th of 100 KB), listNotes with a query that matches
//    about one note in seven (median and p95 of the wall time).
//  - BM_Save: one save that changes a note of those 10,000 (revision, journal, window of 50).
//  - BM_Keystroke100KB: a character typed into the body of a 100 KB note until the editor has
//    repainted.
//  - BM_KeystrokeLongLine: a character typed into a note whose body is one line of 1 MiB - 1 byte
//    (no line feed, no title), until the editor has repainted and the events it posted have run.
//    /0: words and CJK with spaces; /1: letters and digits without a space or any other place to
//    break, as a pasted Base64 blob.
//  - BM_OpenLongLine: picking that note from another one until its body has painted.
//  - BM_HotkeyToNoteWindow: the host's "notepad" event until the note window is shown and the
//    notepad has painted, in a library page on the same database (its window shown by the
//    channel as the host shows it). Between repetitions the window is saved and closed.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise; under scripts/with-desktop it shows real
// X windows.

#include "app/core/async.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/library/ui/library_page.h"
#include "app/notepad/note_repository.h"
#include "app/notepad/ui/notepad_page.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/session/main_session.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_backdrop.h"
#include "app/theme/ui/glass_theme.h"
#include "bench/support/repetitions.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRepetitions = 30;
constexpr int kNotes = 10'000;

const char* const kWords[] = {"会议",  "纪要", "订单", "发货", "alpha", "beta",  "gamma",
                              "delta", "lumo", "读书", "旅行", "清单",  "notes", "report"};

QString words(int seed, int count) {
    QString text;
    for (int w = 0; w < count; ++w) {
        text += QString::fromUtf8(kWords[(seed * 7 + w * 13 + seed / 5) % std::size(kWords)]);
        text += (w % 12 == 11) ? u'\n' : u' ';
    }
    return text;
}

// 10,000 notes with one revision and one journal row each; every 100th body is about 100 KB.
void insertNotes(lumo::ClipStore& store) {
    lumo::waitFor(store.exclusive([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement note(db, "INSERT INTO notes (id, title, body, tags, pinned, created_at, "
                                   "updated_at, revision) VALUES (?, ?, ?, ?, ?, ?, ?, 1)");
        SQLite::Statement revision(db, "INSERT INTO note_revisions (note_id, revision, title, "
                                       "body, tags, saved_at) VALUES (?, 1, ?, ?, ?, ?)");
        SQLite::Statement change(db, "INSERT INTO note_changes (note_id, revision, operation, "
                                     "created_at) VALUES (?, 1, 'upsert', ?)");
        for (int i = 0; i < kNotes; ++i) {
            const std::string id = lumo::NoteRepository::newId().toStdString();
            const std::string title = (u"笔记 "_s + QString::number(i)).toStdString();
            const std::string body = words(i, i % 100 == 0 ? 20'000 : 60).toStdString();
            const std::string tags = QString::fromUtf8(kWords[i % std::size(kWords)]).toStdString();
            const int64_t time = 1'700'000'000'000 + i;
            note.bind(1, id);
            note.bind(2, title);
            note.bind(3, body);
            note.bind(4, tags);
            note.bind(5, i % 500 == 0 ? 1 : 0);
            note.bind(6, time);
            note.bind(7, time);
            note.exec();
            note.reset();
            revision.bind(1, id);
            revision.bind(2, title);
            revision.bind(3, body);
            revision.bind(4, tags);
            revision.bind(5, time);
            revision.exec();
            revision.reset();
            change.bind(1, id);
            change.bind(2, time);
            change.exec();
            change.reset();
        }
        transaction.commit();
    }));
}

struct Notes {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    std::unique_ptr<lumo::NoteRepository> notes;

    Notes() {
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        insertNotes(*store);
        notes = std::make_unique<lumo::NoteRepository>(*store);
    }
    ~Notes() {
        notes.reset();
        lumo::waitFor(store->close());
    }
};

// Made in main, after the application object, and gone before it.
Notes* g_notes = nullptr;

Notes& sharedNotes() {
    return *g_notes;
}

void BM_ListWithQuery(benchmark::State& state) {
    Notes& fixture = sharedNotes();
    int round = 0;
    for (auto _ : state) {
        // A different word each time, so that no answer is cached by the page cache alone.
        const QString query = QString::fromUtf8(kWords[round++ % std::size(kWords)]).toUpper();
        const auto start = std::chrono::steady_clock::now();
        const QList<lumo::Note> listed = lumo::waitFor(fixture.notes->listNotes(query, false));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["rows"] = listed.size();
    }
}

void BM_Save(benchmark::State& state) {
    Notes& fixture = sharedNotes();
    const QList<lumo::Note> some = lumo::waitFor(fixture.notes->listNotes(QString(), false));
    const lumo::Note note = some.at(some.size() / 2);
    int round = 0;
    for (auto _ : state) {
        const QString body = note.body + u"\n第 "_s + QString::number(++round) + u" 次修改"_s;
        const auto start = std::chrono::steady_clock::now();
        lumo::waitFor(fixture.notes->saveNote(note.id, note.title, body, note.tags, note.pinned));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_Keystroke100KB(benchmark::State& state) {
    Notes& fixture = sharedNotes();
    const QList<lumo::Note> pinned = lumo::waitFor(fixture.notes->listNotes(QString(), false));
    // The pinned notes come first; note 0 is pinned and about 100 KB.
    auto big = std::find_if(pinned.begin(), pinned.end(),
                            [](const lumo::Note& n) { return n.body.toUtf8().size() > 90'000; });
    QWidget window;
    lumo::GlassTheme::light().apply(&window);
    auto* page = new lumo::NotepadPage(*fixture.store, [] { return lumo::Task<>(); });
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new lumo::GlassBackdrop(page));
    window.resize(820, 620);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    lumo::waitFor(page->selectNote(big->id));
    lumo::NoteBodyEdit* body = page->bodyField();
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::qWait(50);
    state.counters["body_kb"] = double(body->body().toUtf8().size()) / 1024.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(body, Qt::Key_A);
        body->viewport()->repaint();
        page->countLabel()->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // The autosave that follows is not part of a keystroke.
    lumo::waitFor(page->flush());
}

// Counts the paint events of a widget.
class PaintWatch : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// One line of exactly bytes bytes of UTF-8: words with spaces, no line feed.
QString longLine(qsizetype bytes, bool unbroken) {
    if (unbroken) {
        static const QString alphabet =
            u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
        QString text(bytes, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes; ++i) {
            text[i] = alphabet[(i * 7 + i / 61) % alphabet.size()];
        }
        return text;
    }
    QString text;
    qsizetype size = 0;
    for (int w = 0;; ++w) {
        const QByteArray word = QByteArray(kWords[(w * 13 + w / 7) % std::size(kWords)]) + ' ';
        if (size + word.size() > bytes) {
            break;
        }
        text += QString::fromUtf8(word);
        size += word.size();
    }
    text += QString(bytes - size, u'x');
    return text;
}

// A note page on the shared database in a themed window, as the note window shows it, with the
// long-line note (unbroken or of words) stored and a small note to start from.
struct LongLinePage {
    Notes& notes;
    QWidget window;
    lumo::NotepadPage* page = nullptr;
    QString longId;
    QString smallId;

    LongLinePage(Notes& fixture, bool unbroken)
        : notes(fixture) {
        const QString body = longLine(1024 * 1024 - 1, unbroken);
        longId =
            lumo::waitFor(fixture.notes->saveNote(std::nullopt, QString(), body, QString(), false))
                ->id;
        smallId = lumo::waitFor(fixture.notes->saveNote(std::nullopt, u"短笔记"_s, u"一行"_s,
                                                        QString(), false))
                      ->id;
        lumo::GlassTheme::light().apply(&window);
        page = new lumo::NotepadPage(*fixture.store, [] { return lumo::Task<>(); });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new lumo::GlassBackdrop(page));
        window.resize(820, 620);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QTest::qWait(50);
    }
    ~LongLinePage() {
        lumo::waitFor(page->flush());
        // The other benchmarks see the 10,000 notes only.
        lumo::waitFor(notes.notes->deleteNote(longId));
        lumo::waitFor(notes.notes->deleteNote(smallId));
    }
};

void BM_KeystrokeLongLine(benchmark::State& state) {
    LongLinePage fixture(sharedNotes(), state.range(0) != 0);
    lumo::waitFor(fixture.page->selectNote(fixture.longId));
    lumo::NoteBodyEdit* body = fixture.page->bodyField();
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::qWait(50);
    state.counters["body_kb"] = double(body->body().toUtf8().size()) / 1024.0;
    int round = 0;
    for (auto _ : state) {
        // Typing goes on at the end, then in the middle of the line.
        if (++round == kRepetitions / 2 + 1) {
            QTextCursor middle = body->textCursor();
            middle.setPosition(body->document()->characterCount() / 2);
            body->setTextCursor(middle);
            QCoreApplication::processEvents();
        }
        // Every other key takes the last character back, so that the body stays at most 1 MiB.
        const Qt::Key key = round % 2 ? Qt::Key_A : Qt::Key_Backspace;
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(body, key);
        QCoreApplication::processEvents();
        body->viewport()->repaint();
        fixture.page->countLabel()->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_OpenLongLine(benchmark::State& state) {
    LongLinePage fixture(sharedNotes(), state.range(0) != 0);
    lumo::NoteBodyEdit* body = fixture.page->bodyField();
    for (auto _ : state) {
        lumo::waitFor(fixture.page->selectNote(fixture.smallId));
        QTest::qWait(20);
        PaintWatch watch;
        body->viewport()->installEventFilter(&watch);
        const auto start = std::chrono::steady_clock::now();
        lumo::waitFor(fixture.page->selectNote(fixture.longId));
        (void)QTest::qWaitFor([&] { return watch.paints > 0; }, 60'000);
        const auto end = std::chrono::steady_clock::now();
        body->viewport()->removeEventFilter(&watch);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// The host's side of the channel: shows and hides the window as the host does.
class WindowChannel : public lumo::DesktopChannel {
public:
    explicit WindowChannel(QWidget* window)
        : m_window(window) {}
    void call(const QString& method, const QVariant&, Responder respond) override {
        if (method == lumo::channel::method::kShowWindow) {
            m_window->show();
            m_window->raise();
            m_window->activateWindow();
        } else if (method == lumo::channel::method::kHideWindow) {
            m_window->hide();
        }
        respond(lumo::ChannelReply::success());
    }
    void send(const QString& name) { Q_EMIT eventReceived(name, {}); }

private:
    QWidget* m_window;
};

void BM_HotkeyToNoteWindow(benchmark::State& state) {
    Notes& fixture = sharedNotes();
    lumo::waitFor(fixture.store->setPaused(true));
    lumo::waitFor(fixture.store->setSetting(
        u"extensions.v1"_s,
        uR"({"translationSource":"official","clipboard":{"installed":true,"enabled":true},)"
        uR"("notepad":{"installed":true,"enabled":true}})"_s));
    QWidget window;
    WindowChannel channel(&window);
    lumo::DesktopController desktop(*fixture.store, channel,
                                    std::make_unique<lumo::WidgetWindowService>(&window), nullptr);
    lumo::GlassTheme::light().apply(&window);
    lumo::MainSession session(*fixture.store, lumo::StorageLocation(fixture.dir.path()), desktop,
                              false);
    session.quickBar().setExecutable(fixture.dir.filePath(u"no-quick-bar"_s));
    auto* page = new lumo::LibraryPage(session);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new lumo::GlassBackdrop(page));
    window.resize(1100, 720);
    window.show();
    session.start();
    (void)QTest::qWaitForWindowExposed(&window);
    (void)QTest::qWaitFor([&] { return session.started() && session.desktopReady(); }, 10'000);
    QTest::qWait(200);
    for (auto _ : state) {
        PaintWatch watch;
        const auto start = std::chrono::steady_clock::now();
        channel.send(lumo::channel::event::kNotepad);
        (void)QTest::qWaitFor(
            [&] {
                if (lumo::NotepadPage* notepad = page->notepadPage(); notepad && !watch.paints) {
                    notepad->bodyField()->viewport()->installEventFilter(&watch);
                }
                return watch.paints > 0 && window.isVisible();
            },
            5000);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (page->notepadPage()) {
            page->notepadPage()->bodyField()->viewport()->removeEventFilter(&watch);
        }
        // The same command again saves and closes the window.
        channel.send(lumo::channel::event::kNotepad);
        (void)QTest::qWaitFor([&] { return !desktop.noteWindowMode() && !page->notepadPage(); },
                              5000);
        QTest::qWait(50);
    }
    lumo::waitFor(session.quickBar().dispose());
    delete page;
}

LUMO_REPEATED_BENCHMARK(BM_ListWithQuery, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_Save, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_Keystroke100KB, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_KeystrokeLongLine, kRepetitions)->Arg(0)->Arg(1);
LUMO_REPEATED_BENCHMARK(BM_OpenLongLine, 10)->Arg(0)->Arg(1);
LUMO_REPEATED_BENCHMARK(BM_HotkeyToNoteWindow, kRepetitions);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto notes = std::make_unique<Notes>();
    g_notes = notes.get();
    benchmark::RunSpecifiedBenchmarks();
    g_notes = nullptr;
    notes.reset();
    benchmark::Shutdown();
    return 0;
}
