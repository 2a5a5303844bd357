#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/store/backup.h"
#include "app/store/clip_store.h"
#include "tests/support/store_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using lumo::ClipStore;
using lumo::Json;
using lumo::test::errorOf;
using lumo::test::queryInt;
using lumo::test::queryText;

namespace {

constexpr qint64 kNow = 1'700'000'000'000;

QByteArray document(const char* clips, const char* notes = R"("notes":[])", int version = 2) {
    return u"{\"app\":\"lumoC\",\"version\":%1,\"clips\":%2%3%4}"_s.arg(version)
        .arg(QString::fromUtf8(clips), notes[0] != 0 ? u","_s : QString(), QString::fromUtf8(notes))
        .toUtf8();
}

QByteArray withClip(const QString& entry) {
    return document((u"["_s + entry + u"]"_s).toUtf8().constData());
}

QByteArray withNote(const QString& entry) {
    return document("[]", (u"\"notes\":["_s + entry + u"]"_s).toUtf8().constData());
}

const QString kNote =
    uR"({"id":"n1","title":"t","body":"b","tags":"","pinned":false,"createdAt":1,"updatedAt":2,"revision":1,"history":[%1]})"_s;

void insertNote(ClipStore& store, const char* id, const char* title, qint64 updatedAt,
                int revisions) {
    lumo::waitFor(store.exclusive([=](SQLite::Database& db) {
        SQLite::Statement note(db,
                               "INSERT INTO notes (id, title, body, tags, pinned, created_at, "
                               "updated_at, revision) VALUES (?, ?, 'body', 'tag', 1, 1, ?, ?)");
        note.bind(1, id);
        note.bind(2, title);
        note.bind(3, static_cast<int64_t>(updatedAt));
        note.bind(4, revisions);
        note.exec();
        for (int r = 1; r <= revisions; ++r) {
            SQLite::Statement revision(db, "INSERT INTO note_revisions (note_id, revision, title, "
                                           "body, tags, saved_at) VALUES (?, ?, ?, 'b', '', ?)");
            revision.bind(1, id);
            revision.bind(2, r);
            revision.bind(3, title);
            revision.bind(4, r);
            revision.exec();
        }
    }));
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyDatabaseRoundTrip();
    void roundTripIntoTheSameDatabase();
    void roundTripIntoANewDatabase();
    void storesTheKindOfTheContent();
    void foldsDuplicateEntries();
    void revivesDeletedClips();
    void reportsProgressWhileMerging();
    void version1IgnoresNotes();
    void keepsNewerStoredNotesButAddsHistory();
    void refusals_data();
    void refusals();

private:
    std::unique_ptr<ClipStore> openStore(const QString& name = u"tessaly.sqlite"_s);

    std::unique_ptr<lumo::test::StoreFixture> m_files;
};

void TestBackup::init() {
    m_files = std::make_unique<lumo::test::StoreFixture>(kNow);
}

void TestBackup::cleanup() {
    m_files.reset();
}

std::unique_ptr<ClipStore> TestBackup::openStore(const QString& name) {
    return lumo::waitFor(ClipStore::open(m_files->filePath(name)));
}

void TestBackup::emptyDatabaseRoundTrip() {
    auto store = openStore();
    const QByteArray bytes = lumo::waitFor(lumo::exportBackup(*store));
    QCOMPARE(bytes, QByteArray(R"({"app":"lumoC","version":2,"exportedAt":)"
                               R"("2023-11-14T22:13:20.000Z","clips":[],"notes":[]})"));
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, bytes)), 0);
}

void TestBackup::roundTripIntoTheSameDatabase() {
    auto store = openStore();
    lumo::waitFor(store->save(QByteArray("\x00\xff image", 8), std::nullopt));
    lumo::Clock::setForTesting(kNow + 1);
    const QString link = lumo::waitFor(store->save(std::nullopt, u"https://example.com"_s));
    lumo::waitFor(store->modify(link, false, true));
    const QString gone = lumo::waitFor(store->save(std::nullopt, u"deleted"_s));
    lumo::waitFor(store->modify(gone, true, std::nullopt));
    insertNote(*store, "note-a", "A", 50, 2);

    const QByteArray bytes = lumo::waitFor(lumo::exportBackup(*store));
    const Json parsed = lumo::parseJson(bytes);
    QCOMPARE(parsed.at("clips").size(), std::size_t(2));
    QCOMPARE(QByteArray::fromStdString(parsed.at("clips").at(0).dump()),
             R"({"kind":"image","text":"图片","image":"AP8gaW1hZ2U=","favorite":false,)"
             R"("updatedAt":1700000000000,"lastUsedAt":0})");
    QCOMPARE(QByteArray::fromStdString(parsed.at("notes").at(0).dump()),
             R"({"id":"note-a","title":"A","body":"body","tags":"tag","pinned":true,)"
             R"("createdAt":1,"updatedAt":50,"revision":2,"history":[)"
             R"({"revision":1,"title":"A","body":"b","tags":"","savedAt":1},)"
             R"({"revision":2,"title":"A","body":"b","tags":"","savedAt":2}]})");

    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, bytes)), 3);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 0 AND revision = 2"), 1);
    QCOMPARE(queryInt(*store, "SELECT revision FROM clips WHERE text = 'https://example.com'"), 3);
    QCOMPARE(queryInt(*store, "SELECT favorite FROM clips WHERE text = 'https://example.com'"), 1);
    QCOMPARE(queryInt(*store, "SELECT deleted FROM clips WHERE id = '" + gone.toStdString() + "'"),
             1);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM note_revisions"), 2);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM note_changes"), 0);
}

void TestBackup::roundTripIntoANewDatabase() {
    auto source = openStore();
    lumo::waitFor(source->save(std::nullopt, u"first"_s));
    lumo::Clock::setForTesting(kNow + 5);
    lumo::waitFor(source->save(QByteArray(300'000, 'x'), std::nullopt));
    const QString used = lumo::waitFor(source->save(std::nullopt, u"Note: used"_s));
    lumo::waitFor(source->touch(used));
    insertNote(*source, "note-a", "A", 50, 1);
    const QByteArray bytes = lumo::waitFor(lumo::exportBackup(*source));

    auto target = openStore(u"other.sqlite"_s);
    QCOMPARE(lumo::waitFor(lumo::importBackup(*target, bytes)), 4);
    QCOMPARE(lumo::waitFor(target->list()), lumo::waitFor(source->list()));
    QCOMPARE(lumo::waitFor(
                 target->imageBytes(ClipStore::fingerprint(u"image"_s, QByteArray(300'000, 'x')))),
             std::optional<QByteArray>(QByteArray(300'000, 'x')));
    QCOMPARE(queryText(*target, "SELECT group_concat(note_id || ':' || revision || ':' || "
                                "operation) FROM note_changes"),
             u"note-a:1:upsert"_s);
    QCOMPARE(queryInt(*target, "SELECT COUNT(*) FROM changes WHERE operation = 'upsert'"), 3);
}

void TestBackup::storesTheKindOfTheContent() {
    auto store = openStore();
    const QByteArray bytes =
        withClip(uR"({"kind":"link","text":"no scheme here","favorite":false,"updatedAt":1})"_s);
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, bytes)), 1);
    const QString id = ClipStore::fingerprint(u"text"_s, "no scheme here");
    const auto clip = lumo::waitFor(store->load(id));
    QVERIFY(clip);
    QCOMPARE(clip->kind, u"text"_s);
}

void TestBackup::foldsDuplicateEntries() {
    auto store = openStore();
    const QByteArray bytes = document(
        R"([{"kind":"text","text":"same","favorite":true,"updatedAt":10,"lastUsedAt":30},)"
        R"({"kind":"text","text":"same","favorite":false,"updatedAt":20,"lastUsedAt":null}])");
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, bytes)), 1);
    const auto clip = lumo::waitFor(store->load(ClipStore::fingerprint(u"text"_s, "same")));
    QVERIFY(clip);
    QVERIFY(clip->favorite);
    QCOMPARE(clip->updatedAt, 20);
    QCOMPARE(clip->lastUsedAt, 30);
    QCOMPARE(queryInt(*store, "SELECT revision FROM clips"), 1);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes"), 1);
}

// The merge tells the caller's thread how far it got, in steps, ending at the total.
void TestBackup::reportsProgressWhileMerging() {
    auto store = openStore();
    QStringList entries;
    for (int i = 0; i < 1'201; ++i) {
        entries << uR"({"kind":"text","text":"clip %1","favorite":false,"updatedAt":%1})"_s.arg(i);
    }
    const QByteArray bytes =
        document((u"["_s + entries.join(u',') + u"]"_s).toUtf8().constData(),
                 (u"\"notes\":["_s + kNote.arg(QString()) + u"]"_s).toUtf8().constData());
    QList<QPair<int, int>> heard;
    QThread* const caller = QThread::currentThread();
    bool onCaller = true;
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, bytes,
                                              [&](int merged, int total) {
                                                  onCaller &= QThread::currentThread() == caller;
                                                  heard.append({merged, total});
                                              })),
             1'202);
    QTRY_COMPARE(heard.size(), 3);
    QCOMPARE(heard, (QList<QPair<int, int>>{{500, 1'202}, {1'000, 1'202}, {1'202, 1'202}}));
    QVERIFY(onCaller);
}

void TestBackup::revivesDeletedClips() {
    auto store = openStore();
    const QString id = lumo::waitFor(store->save(std::nullopt, u"revive me"_s));
    lumo::waitFor(store->modify(id, false, true));
    lumo::waitFor(store->touch(id));
    lumo::waitFor(store->modify(id, true, std::nullopt));
    const QByteArray bytes = withClip(
        uR"({"kind":"text","text":"revive me","favorite":false,"updatedAt":5,"lastUsedAt":7})"_s);
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, bytes)), 1);
    const auto clip = lumo::waitFor(store->load(id));
    QVERIFY(clip);
    QCOMPARE(clip->text, u"revive me"_s);
    QVERIFY(clip->favorite);
    QCOMPARE(clip->updatedAt, kNow);
    QCOMPARE(clip->lastUsedAt, kNow + 1);
    QCOMPARE(queryInt(*store, "SELECT revision FROM clips"), 5);
}

void TestBackup::version1IgnoresNotes() {
    auto store = openStore();
    const QByteArray bytes =
        document(R"([{"kind":"text","text":"old","favorite":false,"updatedAt":1}])",
                 R"("notes":"anything")", 1);
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, bytes)), 1);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM notes"), 0);
}

void TestBackup::keepsNewerStoredNotesButAddsHistory() {
    auto store = openStore();
    insertNote(*store, "n1", "stored", 100, 1);
    const QString history =
        uR"({"revision":1,"title":"imported","body":"","tags":"","savedAt":1},)"
        uR"({"revision":2,"title":"imported","body":"","tags":"","savedAt":2})"_s;
    const QString note = kNote.arg(history).replace(u"\"title\":\"t\""_s, u"\"title\":\"new\""_s);
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, withNote(note))), 1);
    QCOMPARE(queryText(*store, "SELECT title FROM notes"), u"stored"_s);
    QCOMPARE(queryText(*store, "SELECT group_concat(revision || title) FROM note_revisions "
                               "ORDER BY revision"),
             u"1stored,2imported"_s);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM note_changes"), 0);
}

void TestBackup::refusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QString valid = uR"({"kind":"text","text":"ok","favorite":false,"updatedAt":1})"_s;
    const auto clip = [&](const QString& from, const QString& to) {
        return withClip(valid + u","_s + QString(valid).replace(from, to));
    };
    const QString manyClips = u"["_s + QStringList(100'001, u"{}"_s).join(u',') + u"]"_s;
    const QString manyNotes = u"\"notes\":["_s + QStringList(100'001, u"{}"_s).join(u',') + u"]"_s;
    const QString history51 =
        QStringList(51, uR"({"revision":1,"title":"","body":"","tags":"","savedAt":0})"_s)
            .join(u',');

    QTest::newRow("too large") << QByteArray(268'435'457, ' ') << u"备份文件超过 256 MB"_s;
    // Files that do not decode at all are not backups either; the decoder's own English text
    // never reaches the user.
    const QString notABackup = u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
    const QByteArray whole = withClip(valid);
    QTest::newRow("empty") << QByteArray() << notABackup;
    QTest::newRow("white space only") << QByteArray(" \n\t") << notABackup;
    QTest::newRow("cut short") << whole.left(whole.size() / 2) << notABackup;
    QTest::newRow("invalid UTF-8")
        << QByteArray(whole).replace("\"ok\"", "\"o\xff\xfek\"") << notABackup;
    QTest::newRow("overlong UTF-8")
        << QByteArray(whole).replace("\"ok\"", "\"\xc0\xafok\"") << notABackup;
    QTest::newRow("lone surrogate")
        << QByteArray(whole).replace("\"ok\"", "\"ok\\ud800\"") << notABackup;
    QTest::newRow("number beyond a double")
        << QByteArray(whole).replace(":1}", ":1e400}") << notABackup;
    QTest::newRow("text after the document") << whole + "{}" << notABackup;
    QTest::newRow("not an object")
        << QByteArray("[]") << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
    QTest::newRow("other app") << QByteArray(R"({"app":"other","version":2,"clips":[]})")
                               << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
    QTest::newRow("version 3") << QByteArray(R"({"app":"Tessaly","version":3,"clips":[]})")
                               << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
    QTest::newRow("version as float")
        << QByteArray(R"({"app":"lumoC","version":2.0,"clips":[],"notes":[]})")
        << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
    QTest::newRow("clips not an array") << QByteArray(R"({"app":"lumoC","version":1,"clips":{}})")
                                        << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
    QTest::newRow("too many clips")
        << document(manyClips.toUtf8().constData()) << u"备份记录数量过多"_s;
    QTest::newRow("unknown kind") << clip(u"\"text\",\"text\""_s, u"\"file\",\"text\""_s)
                                  << u"备份包含无效记录"_s;
    QTest::newRow("favorite not boolean") << clip(u"false"_s, u"0"_s) << u"备份包含无效记录"_s;
    QTest::newRow("updatedAt negative") << clip(u":1}"_s, u":-1}"_s) << u"备份包含无效记录"_s;
    QTest::newRow("updatedAt beyond range")
        << clip(u":1}"_s, u":8640000000000001}"_s) << u"备份包含无效记录"_s;
    QTest::newRow("updatedAt float") << clip(u":1}"_s, u":1.5}"_s) << u"备份包含无效记录"_s;
    QTest::newRow("lastUsedAt text")
        << clip(u":1}"_s, u":1,\"lastUsedAt\":\"1\"}"_s) << u"备份包含无效使用时间"_s;
    QTest::newRow("image without data")
        << clip(u"\"text\",\"text\""_s, u"\"image\",\"text\""_s) << u"图片记录缺少数据"_s;
    QTest::newRow("text with attachment")
        << clip(u"\"ok\""_s, u"\"ok\",\"image\":\"AAAA\""_s) << u"文本记录包含无效附件"_s;
    QTest::newRow("empty text") << clip(u"\"ok\""_s, u"\"\""_s)
                                << u"备份中的内容为空或超过大小限制"_s;
    QTest::newRow("text above 20 MB")
        << clip(u"\"ok\""_s, u"\""_s + QString(20'971'521, u'a') + u"\""_s)
        << u"备份中的内容为空或超过大小限制"_s;
    QTest::newRow("version 2 without notes") << document("[]", "") << u"备份中的笔记格式无效"_s;
    QTest::newRow("too many notes")
        << document("[]", manyNotes.toUtf8().constData()) << u"备份中的笔记格式无效"_s;
    QTest::newRow("note id of 65 characters")
        << withNote(
               kNote.arg(QString()).replace(u"\"n1\""_s, u"\""_s + QString(65, u'n') + u"\""_s))
        << u"备份包含无效笔记"_s;
    QTest::newRow("note updated before created")
        << withNote(kNote.arg(QString()).replace(u"\"updatedAt\":2"_s, u"\"updatedAt\":0"_s))
        << u"备份包含无效笔记"_s;
    QTest::newRow("note with 51 revisions")
        << withNote(kNote.arg(history51)) << u"备份包含无效笔记"_s;
    QTest::newRow("note above 1 MB")
        << withNote(kNote.arg(QString()).replace(u"\"b\""_s,
                                                 u"\""_s + QString(1'048'576, u'b') + u"\""_s))
        << u"备份包含无效笔记"_s;
    QTest::newRow("revision 0")
        << withNote(kNote.arg(uR"({"revision":0,"title":"","body":"","tags":"","savedAt":0})"_s))
        << u"备份包含无效笔记历史"_s;
    QTest::newRow("revision without tags")
        << withNote(kNote.arg(uR"({"revision":1,"title":"","body":"","savedAt":0})"_s))
        << u"备份包含无效笔记历史"_s;
    // A valid clip before the bad entry proves that nothing is written before all checks pass.
    QTest::newRow("bad Base64") << clip(u"\"text\",\"text\":\"ok\""_s,
                                        u"\"image\",\"text\":\"x\",\"image\":\"@@\""_s)
                                << u"备份中的图片数据不是有效的 Base64 编码"_s;
}

void TestBackup::refusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    auto store = openStore();
    lumo::waitFor(store->save(std::nullopt, u"already here"_s));
    const QString path = store->path();
    const QByteArray before = lumo::test::fileDigest(path);
    QVERIFY(!before.isEmpty());
    QCOMPARE(errorOf(lumo::importBackup(*store, bytes)), message);
    QCOMPARE(lumo::test::fileDigest(path), before);
    QCOMPARE(lumo::waitFor(store->list()).size(), 1);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
