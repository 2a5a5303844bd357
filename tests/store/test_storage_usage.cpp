#include "app/core/clock.h"
#include "app/store/clip_store.h"
#include "app/store/relocation.h"
#include "app/store/storage_usage.h"
#include "tests/support/store_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using lumo::ClipStore;
using lumo::test::errorOf;
using lumo::test::queryInt;

namespace {

constexpr qint64 kNow = 1'700'000'000'000;
constexpr qint64 kDay = 86'400'000;

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestStorageUsage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void measuresUsage();
    void previewListsCandidatesById_data();
    void previewListsCandidatesById();
    void refusesUnknownRanges();
    void clearRemovesExactlyThePreview();
    void clearRefusesChangedCandidates();
    void clearWithoutCandidatesWritesNothing();
    void relocatesWithPlugins();
    void relocationToTheSameDirectoryDoesNothing();
    void relocationFailures_data();
    void relocationFailures();
    void relocationRollBackKeepsWhatItDidNotCreate();
    void relocatedFilesArePrivate();
    void relocationKilledMidCopy_data();
    void relocationKilledMidCopy();

private:
    std::unique_ptr<ClipStore> openStore();
    void fill(ClipStore& store);

    std::unique_ptr<lumo::test::StoreFixture> m_files;
};

void TestStorageUsage::init() {
    m_files = std::make_unique<lumo::test::StoreFixture>(kNow);
    QDir(m_files->dir.path()).mkpath(u"data"_s);
}

void TestStorageUsage::cleanup() {
    m_files.reset();
}

std::unique_ptr<ClipStore> TestStorageUsage::openStore() {
    return lumo::waitFor(ClipStore::open(m_files->filePath(u"data/tessaly.sqlite"_s)));
}

// Three live clips (one favourite, two days old) and one deleted clip.
void TestStorageUsage::fill(ClipStore& store) {
    lumo::Clock::setForTesting(kNow - 2 * kDay);
    lumo::waitFor(store.save(std::nullopt, u"old text"_s));                       // 8 bytes
    const QString favourite = lumo::waitFor(store.save(std::nullopt, u"收藏"_s)); // 6 bytes
    lumo::waitFor(store.modify(favourite, false, true));
    lumo::Clock::setForTesting(kNow);
    lumo::waitFor(store.save(QByteArray(1000, 'i'), std::nullopt)); // 6 + 1000 bytes
    const QString gone = lumo::waitFor(store.save(std::nullopt, u"gone"_s));
    lumo::waitFor(store.modify(gone, true, std::nullopt));
}

void TestStorageUsage::measuresUsage() {
    auto store = openStore();
    fill(*store);
    lumo::waitFor(store->exclusive([](SQLite::Database& db) {
        db.exec("INSERT INTO notes (id, title, body, tags, created_at, updated_at) VALUES "
                "('a', 'ab', 'cde', 'f', 1, 1), ('b', 'xx', '', '', 1, 1)");
        db.exec("UPDATE notes SET deleted = 1 WHERE id = 'b'");
        db.exec("INSERT INTO note_revisions VALUES ('a', 1, 'a', 'b', '', 1), "
                "('b', 1, 'xyz', '', '', 1)");
    }));
    const qint64 fileBytes = QFileInfo(store->path()).size();
    const lumo::ClipboardUsage clips = lumo::waitFor(store->usage());
    QCOMPARE(clips.count, 3);
    QCOMPARE(clips.bytes, 8 + 6 + 6 + 1000);
    QCOMPARE(clips.databaseBytes, fileBytes);
    const lumo::StorageUsage usage = lumo::waitFor(lumo::StorageUsage::read(*store));
    QCOMPARE(usage.clipCount, 3);
    QCOMPARE(usage.clipBytes, clips.bytes);
    QCOMPARE(usage.noteCount, 1);
    QCOMPARE(usage.noteBytes, 6 + 2 + 3);
    QCOMPARE(usage.databaseBytes, fileBytes);

    auto memory = lumo::waitFor(ClipStore::open(u":memory:"_s));
    QCOMPARE(lumo::waitFor(memory->usage()).databaseBytes, 0);
}

void TestStorageUsage::previewListsCandidatesById_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("favourites");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("everything but favourites") << 0 << false << 2 << qint64(8 + 1006);
    QTest::newRow("everything") << 0 << true << 3 << qint64(8 + 6 + 1006);
    QTest::newRow("older than a day") << 1 << false << 1 << qint64(8);
    QTest::newRow("older than a week") << 7 << true << 0 << qint64(0);
}

void TestStorageUsage::previewListsCandidatesById() {
    QFETCH(int, days);
    QFETCH(bool, favourites);
    QFETCH(int, count);
    QFETCH(qint64, bytes);
    auto store = openStore();
    fill(*store);
    const lumo::ClearPreview preview = lumo::waitFor(store->previewClear(days, favourites));
    QCOMPARE(preview.count(), count);
    QCOMPARE(preview.bytes, bytes);
    QCOMPARE(preview.cutoff, kNow - days * kDay);
    QStringList ids;
    for (const lumo::ClearCandidate& candidate : preview.candidates) {
        ids << candidate.id;
    }
    QStringList sorted = ids;
    sorted.sort();
    QCOMPARE(ids, sorted);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 0"), 3);
}

void TestStorageUsage::refusesUnknownRanges() {
    auto store = openStore();
    QCOMPARE(errorOf(store->previewClear(2, false)), u"请选择有效的清理范围"_s);
    lumo::ClearPreview preview;
    preview.days = 14;
    preview.candidates.append({u"x"_s, 1, 1});
    QCOMPARE(errorOf(store->clearPreview(preview)), u"清理范围无效"_s);
}

void TestStorageUsage::clearRemovesExactlyThePreview() {
    auto store = openStore();
    fill(*store);
    const lumo::ClearPreview preview = lumo::waitFor(store->previewClear(0, false));
    lumo::Clock::setForTesting(kNow + 10);
    // Captured after the preview: outside its cutoff, so it stays.
    lumo::waitFor(store->save(std::nullopt, u"later"_s));
    const lumo::ClearResult result = lumo::waitFor(store->clearPreview(preview));
    QCOMPARE(result.count, 2);
    QCOMPARE(result.bytes, preview.bytes);
    QCOMPARE(result.databaseBytesBefore, preview.databaseBytes);
    QCOMPARE(result.databaseBytesAfter, QFileInfo(store->path()).size());
    QVERIFY(result.compacted);
    QStringList left;
    for (const lumo::Clip& clip : lumo::waitFor(store->list())) {
        left << clip.text;
    }
    QCOMPARE(left, (QStringList{u"later"_s, u"收藏"_s}));
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes WHERE operation = 'delete' AND "
                              "created_at = " +
                                  std::to_string(kNow + 10)),
             2);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 1 AND text = '' AND "
                              "image IS NULL"),
             3);
}

void TestStorageUsage::clearRefusesChangedCandidates() {
    auto store = openStore();
    fill(*store);
    const lumo::ClearPreview preview = lumo::waitFor(store->previewClear(0, false));
    lumo::waitFor(store->touch(preview.candidates.first().id));
    const qint64 journal = queryInt(*store, "SELECT COUNT(*) FROM changes");
    QCOMPARE(errorOf(store->clearPreview(preview)), u"记录已变化，请重新预览后确认"_s);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 0"), 3);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes"), journal);
}

void TestStorageUsage::clearWithoutCandidatesWritesNothing() {
    auto store = openStore();
    fill(*store);
    const lumo::ClearPreview preview = lumo::waitFor(store->previewClear(365, true));
    QCOMPARE(preview.count(), 0);
    const QByteArray before = lumo::test::fileDigest(store->path());
    const lumo::ClearResult result = lumo::waitFor(store->clearPreview(preview));
    QCOMPARE(result.count, 0);
    QCOMPARE(result.databaseBytesBefore, result.databaseBytesAfter);
    QVERIFY(result.compacted);
    QCOMPARE(lumo::test::fileDigest(store->path()), before);
}

void TestStorageUsage::relocatesWithPlugins() {
    auto store = openStore();
    fill(*store);
    const QString oldPath = store->path();
    writeFile(m_files->filePath(u"data/plugins/screenshot/package/tool.bin"_s), "tool");
    const QString target = m_files->filePath(u"moved/deeper"_s);
    QString saved;
    lumo::waitFor(store->relocate(target, [&saved](QString path) -> lumo::Task<> {
        saved = path;
        co_return;
    }));
    const QString newPath = QDir(target).filePath(u"tessaly.sqlite"_s);
    QCOMPARE(saved, newPath);
    QCOMPARE(store->path(), newPath);
    QVERIFY(QFile::exists(QDir(target).filePath(u"plugins/screenshot/package/tool.bin"_s)));
    QCOMPARE(lumo::waitFor(store->list()).size(), 3);
    lumo::waitFor(store->save(std::nullopt, u"after the move"_s));
    store.reset();
    auto moved = lumo::waitFor(ClipStore::open(newPath));
    QCOMPARE(lumo::waitFor(moved->list()).size(), 4);
    auto old = lumo::waitFor(ClipStore::open(oldPath));
    QCOMPARE(lumo::waitFor(old->list()).size(), 3);
}

void TestStorageUsage::relocationToTheSameDirectoryDoesNothing() {
    auto store = openStore();
    fill(*store);
    bool called = false;
    lumo::waitFor(
        store->relocate(m_files->filePath(u"data/../data"_s), [&called](QString) -> lumo::Task<> {
            called = true;
            co_return;
        }));
    QVERIFY(!called);
    QCOMPARE(store->path(), m_files->filePath(u"data/tessaly.sqlite"_s));
    QCOMPARE(QDir(m_files->filePath(u"data"_s)).entryList(QDir::Files),
             QStringList{u"tessaly.sqlite"_s});
}

void TestStorageUsage::relocationFailures_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("leftInTarget");
    QTest::newRow("target holds a database")
        << u"existing"_s << u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s
        << QStringList{u"tessaly.sqlite"_s};
    QTest::newRow("callback fails") << u"callback"_s << u"无法保存新位置"_s << QStringList{};
    QTest::newRow("plug-in copy refused")
        << u"plugins"_s << u"目标目录已有插件数据，请选择其他目录"_s << QStringList{u"plugins"_s};
}

void TestStorageUsage::relocationFailures() {
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(QStringList, leftInTarget);
    auto store = openStore();
    fill(*store);
    const QString oldPath = store->path();
    writeFile(m_files->filePath(u"data/plugins/screenshot/state.json"_s), "{}");
    const QString target = m_files->filePath(u"target"_s);
    if (failure == u"existing"_s) {
        writeFile(QDir(target).filePath(u"tessaly.sqlite"_s), "not ours");
    } else if (failure == u"plugins"_s) {
        QDir().mkpath(QDir(target).filePath(u"plugins"_s));
    }
    const QByteArray before = lumo::test::fileDigest(oldPath);
    QCOMPARE(errorOf(store->relocate(target,
                                     [](QString) -> lumo::Task<> {
                                         throw lumo::FormatError(u"无法保存新位置"_s);
                                         co_return;
                                     })),
             message);
    QCOMPARE(store->path(), oldPath);
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), leftInTarget);
    QCOMPARE(lumo::test::fileDigest(oldPath), before);
    // The store still works on its old file.
    lumo::waitFor(store->save(std::nullopt, u"still here"_s));
    QCOMPARE(lumo::waitFor(store->list()).size(), 4);
}

void TestStorageUsage::relocationRollBackKeepsWhatItDidNotCreate() {
    auto store = openStore();
    fill(*store);
    const QString target = m_files->filePath(u"moved"_s);
    lumo::Relocation relocation(store->path(), target);
    relocation.prepareTarget();
    // Someone else's file appears after the target was checked and before the copy is renamed.
    writeFile(relocation.targetPath(), "someone else's");
    writeFile(relocation.targetPath() + u"-journal"_s, "their journal");
    const QString error = errorOf(store->exclusive([&relocation](SQLite::Database& db) {
        relocation.copyDatabase(db);
        relocation.openAndCheckCopy();
    }));
    QCOMPARE(error, u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s);
    relocation.rollBack();
    QFile theirs(relocation.targetPath());
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    QCOMPARE(theirs.readAll(), QByteArray("someone else's"));
    QVERIFY(QFile::exists(relocation.targetPath() + u"-journal"_s));
    QVERIFY(!QFile::exists(relocation.partialPath()));

    // A copy that this relocation did write is removed by its roll-back, under either name.
    lumo::Relocation second(store->path(), m_files->filePath(u"second"_s));
    second.prepareTarget();
    lumo::waitFor(store->exclusive([&second](SQLite::Database& db) { second.copyDatabase(db); }));
    QVERIFY(QFile::exists(second.partialPath()));
    QVERIFY(!QFile::exists(second.targetPath()));
    lumo::waitFor(store->exclusive([&second](SQLite::Database&) { second.openAndCheckCopy(); }));
    QVERIFY(!QFile::exists(second.partialPath()));
    QVERIFY(QFile::exists(second.targetPath()));
    second.rollBack();
    QCOMPARE(
        QDir(m_files->filePath(u"second"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
    QVERIFY(!QFile::exists(store->path() + u".relocation"_s));
}

void TestStorageUsage::relocatedFilesArePrivate() {
#if defined(Q_OS_WIN)
    QSKIP("Windows files carry no mode bits: the user's profile folder keeps them private");
#endif
    const mode_t previous = ::umask(0);
    auto store = openStore();
    fill(*store);
    const QString target = m_files->filePath(u"new/place"_s);
    lumo::waitFor(store->relocate(target, [](QString) -> lumo::Task<> { co_return; }));
    QCOMPARE(lumo::test::fileMode(target + u"/tessaly.sqlite"_s), 0600);
    QCOMPARE(lumo::test::fileMode(target), 0700);
    QCOMPARE(lumo::test::fileMode(m_files->filePath(u"new"_s)), 0700);
    ::umask(previous);
}

// A move cut off in the middle of its copy (the process killed) leaves the partial copy under
// Lumo's own name only; the next start or the next move clears it, and a real database in the
// target is still refused.
void TestStorageUsage::relocationKilledMidCopy_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("the next move into the folder") << u"retry"_s;
    QTest::newRow("the next start") << u"start"_s;
    QTest::newRow("a foreign database in the folder") << u"foreign"_s;
}

void TestStorageUsage::relocationKilledMidCopy() {
    QFETCH(QString, then);
    const QString source = m_files->filePath(u"data/tessaly.sqlite"_s);
    {
        auto store = openStore();
        // About 12 MB, so that the copy takes many steps.
        lumo::waitFor(store->exclusive([](SQLite::Database& db) {
            SQLite::Transaction transaction(db);
            SQLite::Statement insert(
                db, "INSERT INTO clips (id, kind, text, updated_at) VALUES (?, 'text', ?, ?)");
            for (int i = 0; i < 3000; ++i) {
                const QString text = u"clip %1 "_s.arg(i) + QString(4000, QChar(u'a' + i % 26));
                insert.bind(1, ClipStore::fingerprint(u"text"_s, text.toUtf8()).toStdString());
                insert.bind(2, text.toStdString());
                insert.bind(3, static_cast<int64_t>(kNow));
                insert.exec();
                insert.reset();
            }
            transaction.commit();
        }));
        lumo::waitFor(store->close());
    }
    writeFile(m_files->filePath(u"data/plugins/screenshot/state.json"_s), "{}");
    const QByteArray sourceBefore = lumo::test::fileDigest(source);
    const QString target = m_files->filePath(u"chosen"_s);
    const QString partial = QDir(target).filePath(u"tessaly.sqlite.relocating"_s);
    const QString moved = QDir(target).filePath(u"tessaly.sqlite"_s);

    QProcess child;
    child.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"store_writer"_s),
                {u"relocate-stall"_s, source, target});
    QByteArray output;
    while (!output.contains("copying") && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(30'000);
        output += child.readAllStandardOutput();
    }
    QVERIFY2(output.contains("copying"), output.constData());
    child.kill(); // SIGKILL: nothing of the move's own clean-up runs
    QVERIFY(child.waitForFinished(10'000));
    // What the kill left: pieces of the history under the partial name, none under the real one.
    QVERIFY(QFileInfo(partial).size() >= 1 << 20);
    QVERIFY(QFile::exists(QDir(target).filePath(u"plugins/screenshot/state.json"_s)));
    QVERIFY(!QFile::exists(moved));
    QVERIFY(QFile::exists(source + u".relocation"_s));
    QCOMPARE(lumo::test::fileDigest(source), sourceBefore);

    QByteArray foreignBefore;
    if (then == u"retry"_s) {
        writeFile(partial + u"-journal"_s, "a journal of the copy");
    } else if (then == u"start"_s) {
        lumo::Relocation::clearLeftover(source);
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFile::exists(source + u".relocation"_s));
    } else {
        SQLite::Database foreign(moved.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        foreign.exec("CREATE TABLE theirs (x)");
        foreignBefore = lumo::test::fileDigest(moved);
    }

    auto store = openStore();
    const QString error =
        errorOf(store->relocate(target, [](QString) -> lumo::Task<> { co_return; }));
    QVERIFY(!QFile::exists(partial));
    QVERIFY(!QFile::exists(partial + u"-journal"_s));
    if (then == u"foreign"_s) {
        QCOMPARE(error, u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s);
        QCOMPARE(lumo::test::fileDigest(moved), foreignBefore);
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{u"tessaly.sqlite"_s});
        QCOMPARE(store->path(), source);
        return;
    }
    QCOMPARE(error, QString());
    QCOMPARE(store->path(), moved);
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{u"plugins"_s, u"tessaly.sqlite"_s}));
    QVERIFY(QFile::exists(QDir(target).filePath(u"plugins/screenshot/state.json"_s)));
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips"), 3000);
    QVERIFY(!QFile::exists(source + u".relocation"_s));
    QCOMPARE(lumo::test::fileDigest(source), sourceBefore);
}

QTEST_GUILESS_MAIN(TestStorageUsage)
#include "test_storage_usage.moc"
