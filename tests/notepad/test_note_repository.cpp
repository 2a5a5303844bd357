#include "app/notepad/note_repository.h"
#include "tests/support/store_fixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::Note;
using lumo::NoteRepository;
using lumo::test::errorOf;
using lumo::test::queryInt;
using lumo::test::queryText;

namespace {

constexpr qint64 kNow = 1'700'000'000'000;

// Row counts of the three note tables, so that a refused operation can be shown to change none.
struct TableCounts {
    qint64 notes = 0;
    qint64 revisions = 0;
    qint64 changes = 0;
    QString digest; // every column of every note row
    bool operator==(const TableCounts&) const = default;
};

} // namespace

class TestNoteRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void normalizesTags_data();
    void normalizesTags();
    void newIdsAreUrlSafeBase64();
    void displayTitle_data();
    void displayTitle();

    void savesNewNoteWithRevisionAndJournal();
    void blankNewNoteIsNotCreated();
    void blankSaveOfStoredNoteIsStored();
    void identicalSaveWritesNothing();
    void pinOnlyChangeMakesRevision();
    void keepsLatestFiftyRevisions();
    void refusesTooLargeNote_data();
    void refusesTooLargeNote();
    void refusesSavingTrashedOrUnknownNote();
    void storesTitleAndBodyUntrimmed();

    void listsPinnedFirstThenRecent();
    void searchFoldsAsciiOnly_data();
    void searchFoldsAsciiOnly();
    void listIsCappedAt500();

    void trashAndRestore();
    void restoringUnknownNoteFails();
    void restoresRevisionAsNewRevision();
    void revisionRestoreFailures();

private:
    std::optional<Note> save(std::optional<QString> id, QString title, QString body,
                             QString tags = {}, bool pinned = false);
    TableCounts counts();

    std::unique_ptr<lumo::test::StoreFixture> m_files;
    std::unique_ptr<lumo::ClipStore> m_store;
    std::unique_ptr<NoteRepository> m_notes;
};

void TestNoteRepository::init() {
    m_files = std::make_unique<lumo::test::StoreFixture>(kNow);
    m_store = m_files->open();
    m_notes = std::make_unique<NoteRepository>(*m_store);
}

void TestNoteRepository::cleanup() {
    m_notes.reset();
    m_store.reset();
    m_files.reset();
}

std::optional<Note> TestNoteRepository::save(std::optional<QString> id, QString title, QString body,
                                             QString tags, bool pinned) {
    return lumo::waitFor(m_notes->saveNote(std::move(id), std::move(title), std::move(body),
                                           std::move(tags), pinned));
}

TableCounts TestNoteRepository::counts() {
    TableCounts c;
    c.notes = queryInt(*m_store, "SELECT count(*) FROM notes");
    c.revisions = queryInt(*m_store, "SELECT count(*) FROM note_revisions");
    c.changes = queryInt(*m_store, "SELECT count(*) FROM note_changes");
    c.digest = queryText(*m_store,
                         "SELECT coalesce(group_concat(id || title || body || tags || pinned || "
                         "deleted || created_at || updated_at || revision, '|'), '') FROM notes");
    return c;
}

void TestNoteRepository::normalizesTags_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("full-width comma, repeat, blank") << u"a, b，a,,c "_s << u"a, b, c"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only separators") << u" ,，, "_s << QString();
    QTest::newRow("case kept") << u"Work,work"_s << u"Work, work"_s;
    QStringList many;
    QStringList first20;
    for (int i = 1; i <= 25; ++i) {
        many << u"t%1"_s.arg(i);
        if (i <= 20) {
            first20 << u"t%1"_s.arg(i);
        }
    }
    QTest::newRow("25 tags keep 20") << many.join(u',') << first20.join(u", "_s);
    QTest::newRow("repeats do not use up the 20")
        << (u"x,x,x,"_s + many.join(u',')) << (u"x, "_s + many.mid(0, 19).join(u", "_s));
}

void TestNoteRepository::normalizesTags() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(NoteRepository::normalizeTags(typed), stored);
    const std::optional<Note> note = save(std::nullopt, u"t"_s, QString(), typed);
    QVERIFY(note);
    QCOMPARE(note->tags, stored);
    QCOMPARE(queryText(*m_store, "SELECT tags FROM notes"), stored);
}

void TestNoteRepository::newIdsAreUrlSafeBase64() {
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{22}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = NoteRepository::newId();
        QVERIFY2(pattern.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    QCOMPARE(seen.size(), 200);
}

void TestNoteRepository::displayTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("title") << u"  标题 "_s << u"正文"_s << u"标题"_s;
    QTest::newRow("third line of body") << u"  "_s << u"\n\n第三行\n第四行"_s << u"第三行"_s;
    QTest::newRow("blank") << QString() << u" \n "_s << u"无标题笔记"_s;
}

void TestNoteRepository::displayTitle() {
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QString, shown);
    Note note;
    note.title = title;
    note.body = body;
    QCOMPARE(lumo::displayTitle(note), shown);
    // A stored note is listed under the same title (a blank new note is not stored at all).
    if (save(std::nullopt, title, body)) {
        const QList<Note> listed = lumo::waitFor(m_notes->listNotes(QString(), false));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(lumo::displayTitle(listed.first()), shown);
    }
}

void TestNoteRepository::savesNewNoteWithRevisionAndJournal() {
    const std::optional<Note> note = save(std::nullopt, u"标题"_s, u"正文"_s, u"x"_s, true);
    QVERIFY(note);
    QCOMPARE(note->id.size(), 22);
    QCOMPARE(note->revision, 1);
    QCOMPARE(note->createdAt, kNow);
    QCOMPARE(note->updatedAt, kNow);
    QVERIFY(note->pinned);
    QVERIFY(!note->deleted);
    QCOMPARE(lumo::waitFor(m_notes->loadNote(note->id)), note);
    QCOMPARE(queryText(*m_store, "SELECT note_id || ':' || revision || ':' || title || ':' || "
                                 "body || ':' || tags || ':' || saved_at FROM note_revisions"),
             note->id + u":1:标题:正文:x:"_s + QString::number(kNow));
    QCOMPARE(queryText(*m_store, "SELECT note_id || ':' || revision || ':' || operation || ':' || "
                                 "created_at FROM note_changes"),
             note->id + u":1:upsert:"_s + QString::number(kNow));

    m_files->clock.set(kNow + 5000);
    const std::optional<Note> changed = save(note->id, u"标题"_s, u"正文 2"_s, u"x"_s, true);
    QVERIFY(changed);
    QCOMPARE(changed->revision, 2);
    QCOMPARE(changed->createdAt, kNow);
    QCOMPARE(changed->updatedAt, kNow + 5000);
    QCOMPARE(lumo::waitFor(m_notes->loadNote(note->id)), changed);
    QCOMPARE(queryInt(*m_store, "SELECT max(revision) FROM note_changes"), 2);
}

void TestNoteRepository::blankNewNoteIsNotCreated() {
    QCOMPARE(save(std::nullopt, u"  "_s, u"\n\t "_s, u"tag"_s), std::nullopt);
    QCOMPARE(counts(), TableCounts{});
}

void TestNoteRepository::blankSaveOfStoredNoteIsStored() {
    const std::optional<Note> note = save(std::nullopt, u"t"_s, u"b"_s);
    QVERIFY(note);
    const std::optional<Note> blanked = save(note->id, QString(), QString());
    QVERIFY(blanked);
    QCOMPARE(blanked->revision, 2);
    QCOMPARE(queryText(*m_store, "SELECT title || body FROM notes"), QString());
}

void TestNoteRepository::identicalSaveWritesNothing() {
    const std::optional<Note> note = save(std::nullopt, u"t"_s, u"b"_s, u"a，b"_s);
    QVERIFY(note);
    const TableCounts before = counts();
    m_files->clock.set(kNow + 1000);
    // The typed tags differ, the normalised ones do not.
    const std::optional<Note> again = save(note->id, u"t"_s, u"b"_s, u" a , b,a"_s);
    QCOMPARE(again, note);
    QCOMPARE(counts(), before);
    QCOMPARE(before.revisions, 1);
    QCOMPARE(before.changes, 1);
}

void TestNoteRepository::pinOnlyChangeMakesRevision() {
    const std::optional<Note> note = save(std::nullopt, u"t"_s, u"b"_s, u"x"_s);
    QVERIFY(note);
    const std::optional<Note> pinned = save(note->id, u"t"_s, u"b"_s, u"x"_s, true);
    QVERIFY(pinned);
    QCOMPARE(pinned->revision, 2);
    QVERIFY(pinned->pinned);
    const QList<lumo::NoteRevision> history = lumo::waitFor(m_notes->noteHistory(note->id));
    QCOMPARE(history.size(), 2);
    QCOMPARE(history[0].revision, 2);
    QCOMPARE(history[0].title + history[0].body + history[0].tags,
             history[1].title + history[1].body + history[1].tags);
}

void TestNoteRepository::keepsLatestFiftyRevisions() {
    std::optional<Note> note = save(std::nullopt, u"t"_s, u"0"_s);
    QVERIFY(note);
    for (int i = 1; i < 60; ++i) {
        note = save(note->id, u"t"_s, QString::number(i));
        QVERIFY(note);
    }
    QCOMPARE(note->revision, 60);
    const QList<lumo::NoteRevision> history = lumo::waitFor(m_notes->noteHistory(note->id));
    QCOMPARE(history.size(), 50);
    QCOMPARE(history.first().revision, 60);
    QCOMPARE(history.last().revision, 11);
    QCOMPARE(history.last().body, u"10"_s);
    QCOMPARE(queryInt(*m_store, "SELECT min(revision) FROM note_revisions"), 11);
    QCOMPARE(queryInt(*m_store, "SELECT count(*) FROM note_changes"), 60);
}

void TestNoteRepository::refusesTooLargeNote_data() {
    QTest::addColumn<int>("titleBytes");
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<bool>("refused");
    const int limit = NoteRepository::kMaxNoteBytes;
    QTest::newRow("exactly 1 MiB") << 10 << limit - 14 << u"a, b"_s << false; // "a, b" = 4 bytes
    QTest::newRow("one byte over") << 10 << limit - 13 << u"a,,b"_s << true;
    QTest::newRow("body alone over") << 0 << limit + 1 << QString() << true;
}

void TestNoteRepository::refusesTooLargeNote() {
    QFETCH(int, titleBytes);
    QFETCH(int, bodyBytes);
    QFETCH(QString, tags);
    QFETCH(bool, refused);
    const std::optional<Note> note = save(std::nullopt, u"t"_s, u"b"_s);
    QVERIFY(note);
    const TableCounts before = counts();
    const QString title(titleBytes, u'x');
    const QString body(bodyBytes, u'y');
    const QString error = errorOf(m_notes->saveNote(note->id, title, body, tags, false));
    if (refused) {
        QCOMPARE(error, u"单篇笔记暂限 1 MB"_s);
        QCOMPARE(counts(), before);
        // A new note is refused the same way.
        QCOMPARE(errorOf(m_notes->saveNote(std::nullopt, title, body, tags, false)),
                 u"单篇笔记暂限 1 MB"_s);
        QCOMPARE(counts(), before);
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(queryInt(*m_store, "SELECT length(CAST(body AS BLOB)) FROM notes"), bodyBytes);
    }
}

void TestNoteRepository::refusesSavingTrashedOrUnknownNote() {
    const std::optional<Note> note = save(std::nullopt, u"t"_s, u"b"_s);
    QVERIFY(note);
    lumo::waitFor(m_notes->deleteNote(note->id));
    const TableCounts before = counts();
    QCOMPARE(errorOf(m_notes->saveNote(note->id, u"t"_s, u"changed"_s, QString(), false)),
             u"笔记已删除，请新建后再保存"_s);
    QCOMPARE(errorOf(m_notes->saveNote(NoteRepository::newId(), u"t"_s, u"b"_s, {}, false)),
             u"笔记已删除，请新建后再保存"_s);
    QCOMPARE(counts(), before);
}

void TestNoteRepository::storesTitleAndBodyUntrimmed() {
    const std::optional<Note> note = save(std::nullopt, u"  t \n"_s, u"\n body  "_s);
    QVERIFY(note);
    QCOMPARE(queryText(*m_store, "SELECT title || '|' || body FROM notes"), u"  t \n|\n body  "_s);
}

void TestNoteRepository::listsPinnedFirstThenRecent() {
    const std::optional<Note> old = save(std::nullopt, u"old"_s, QString());
    m_files->clock.set(kNow + 10);
    const std::optional<Note> pinned = save(std::nullopt, u"pinned"_s, QString(), {}, true);
    m_files->clock.set(kNow + 20);
    const std::optional<Note> recent = save(std::nullopt, u"recent"_s, QString());
    m_files->clock.set(kNow + 30);
    const std::optional<Note> trashed = save(std::nullopt, u"trashed"_s, QString());
    QVERIFY(old && pinned && recent && trashed);
    lumo::waitFor(m_notes->deleteNote(trashed->id));

    QStringList titles;
    for (const Note& n : lumo::waitFor(m_notes->listNotes(QString(), false))) {
        titles << n.title;
    }
    QCOMPARE(titles, (QStringList{u"pinned"_s, u"recent"_s, u"old"_s}));
    const QList<Note> trash = lumo::waitFor(m_notes->listNotes(QString(), true));
    QCOMPARE(trash.size(), 1);
    QCOMPARE(trash.first().title, u"trashed"_s);
    QVERIFY(trash.first().deleted);
}

void TestNoteRepository::searchFoldsAsciiOnly_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("ascii folded in title") << u"hello"_s << QStringList{u"one"_s};
    QTest::newRow("ascii folded in body") << u"WORLD"_s << QStringList{u"one"_s};
    QTest::newRow("in tags") << u"工作"_s << QStringList{u"two"_s};
    QTest::newRow("non-ascii not folded") << u"émile"_s << QStringList{};
    QTest::newRow("non-ascii exact") << u"Émile"_s << QStringList{u"two"_s};
    QTest::newRow("sql characters are plain") << u"%_'"_s << QStringList{};
    QTest::newRow("empty matches all") << QString() << QStringList{u"two"_s, u"one"_s};
}

void TestNoteRepository::searchFoldsAsciiOnly() {
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    QVERIFY(save(std::nullopt, u"one"_s, u"Hello World"_s));
    m_files->clock.set(kNow + 1);
    QVERIFY(save(std::nullopt, u"two"_s, u"Émile"_s, u"工作, b"_s));
    QStringList titles;
    for (const Note& n : lumo::waitFor(m_notes->listNotes(query, false))) {
        titles << n.title;
    }
    QCOMPARE(titles, found);
}

void TestNoteRepository::listIsCappedAt500() {
    lumo::waitFor(m_store->exclusive([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO notes (id, title, body, created_at, updated_at) "
                                     "VALUES (?, 'n', '', 0, ?)");
        for (int i = 0; i < 520; ++i) {
            insert.bind(1, "id" + std::to_string(i));
            insert.bind(2, i);
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }));
    const QList<Note> notes = lumo::waitFor(m_notes->listNotes(u"N"_s, false));
    QCOMPARE(notes.size(), 500);
    QCOMPARE(notes.first().updatedAt, 519);
    QCOMPARE(notes.last().updatedAt, 20);
}

void TestNoteRepository::trashAndRestore() {
    const std::optional<Note> note = save(std::nullopt, u"t"_s, u"b"_s);
    QVERIFY(note);
    m_files->clock.set(kNow + 100);
    lumo::waitFor(m_notes->deleteNote(note->id));
    std::optional<Note> trashed = lumo::waitFor(m_notes->loadNote(note->id));
    QVERIFY(trashed && trashed->deleted);
    QCOMPARE(trashed->revision, 2);
    QCOMPARE(trashed->updatedAt, kNow + 100);
    // A second trash, or one of an unknown note, changes nothing.
    const TableCounts before = counts();
    lumo::waitFor(m_notes->deleteNote(note->id));
    lumo::waitFor(m_notes->deleteNote(u"unknown"_s));
    QCOMPARE(counts(), before);

    m_files->clock.set(kNow + 200);
    const Note restored = lumo::waitFor(m_notes->restoreNote(note->id));
    QVERIFY(!restored.deleted);
    QCOMPARE(restored.revision, 3);
    QCOMPARE(restored.updatedAt, kNow + 200);
    QCOMPARE(lumo::waitFor(m_notes->loadNote(note->id)), restored);
    QCOMPARE(queryText(*m_store, "SELECT group_concat(revision || operation, ',') FROM "
                                 "(SELECT * FROM note_changes ORDER BY sequence)"),
             u"1upsert,2delete,3upsert"_s);
    // Trash and restore add no revision rows.
    QCOMPARE(queryInt(*m_store, "SELECT count(*) FROM note_revisions"), 1);
    // Restoring a note that is not in the trash returns it unchanged.
    QCOMPARE(lumo::waitFor(m_notes->restoreNote(note->id)), restored);
    QCOMPARE(queryInt(*m_store, "SELECT count(*) FROM note_changes"), 3);
}

void TestNoteRepository::restoringUnknownNoteFails() {
    QCOMPARE(errorOf(m_notes->restoreNote(u"nope"_s)), u"笔记不存在"_s);
}

void TestNoteRepository::restoresRevisionAsNewRevision() {
    std::optional<Note> note = save(std::nullopt, u"t1"_s, u"b1"_s, u"tag1"_s);
    QVERIFY(note);
    for (int i = 2; i <= 9; ++i) {
        note = save(note->id, u"t%1"_s.arg(i), u"b%1"_s.arg(i), u"tag%1"_s.arg(i));
    }
    note = save(note->id, u"t9"_s, u"b9"_s, u"tag9"_s, true); // revision 10: pinned
    QCOMPARE(note->revision, 10);
    const Note restored = lumo::waitFor(m_notes->restoreNoteRevision(note->id, 3));
    QCOMPARE(restored.revision, 11);
    QCOMPARE(restored.title, u"t3"_s);
    QCOMPARE(restored.body, u"b3"_s);
    QCOMPARE(restored.tags, u"tag3"_s);
    QVERIFY(restored.pinned);
    QCOMPARE(lumo::waitFor(m_notes->loadNote(note->id)), restored);
    const QList<lumo::NoteRevision> history = lumo::waitFor(m_notes->noteHistory(note->id));
    QCOMPARE(history.first().revision, 11);
    QCOMPARE(history.first().body, u"b3"_s);
    // Restoring the current content writes nothing.
    const TableCounts before = counts();
    QCOMPARE(lumo::waitFor(m_notes->restoreNoteRevision(note->id, 11)), restored);
    QCOMPARE(counts(), before);
}

void TestNoteRepository::revisionRestoreFailures() {
    std::optional<Note> note = save(std::nullopt, u"t"_s, u"0"_s);
    for (int i = 1; i < 55; ++i) {
        note = save(note->id, u"t"_s, QString::number(i));
    }
    QVERIFY(note);
    const TableCounts before = counts();
    QCOMPARE(errorOf(m_notes->restoreNoteRevision(note->id, 3)), u"此历史版本已不存在"_s);
    QCOMPARE(errorOf(m_notes->restoreNoteRevision(note->id, 99)), u"此历史版本已不存在"_s);
    QCOMPARE(counts(), before);
    lumo::waitFor(m_notes->deleteNote(note->id));
    const TableCounts trashed = counts();
    QCOMPARE(errorOf(m_notes->restoreNoteRevision(note->id, 30)), u"笔记已删除"_s);
    QCOMPARE(counts(), trashed);
}

QTEST_GUILESS_MAIN(TestNoteRepository)
#include "test_note_repository.moc"
