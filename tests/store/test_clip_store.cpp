#include "app/core/atomic_file.h"
#include "app/core/clock.h"
#include "app/store/backup.h"
#include "app/store/clip_store.h"
#include "tests/support/store_fixture.h"
#include "tests/support/test_paths.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using lumo::ClipStore;
using lumo::test::errorOf;
using lumo::test::queryInt;
using lumo::test::queryText;

namespace {

constexpr qint64 kNow = 1'700'000'000'000;
constexpr qint64 kHour = 3'600'000;

const QString kNotAFile = u"数据库路径不是普通文件，Lumo 不会打开或改动它"_s;
const QString kNotADatabase = u"该文件不是 Lumo 数据库，Lumo 不会打开或改动它"_s;

// The message and path of the FileSystemError that opening path ends with.
std::pair<QString, QString> refusalOf(const QString& path, ClipStore::Opening opening) {
    try {
        lumo::waitFor(ClipStore::open(path, opening));
    } catch (const lumo::FileSystemError& error) {
        return {error.message(), error.path()};
    } catch (const std::exception& error) {
        return {u"other: "_s + QString::fromUtf8(error.what()), QString()};
    }
    return {};
}

// Everything opening may touch: the file's type and mode (through a link and of the link itself),
// its size, the digest of its first MiB, and the names beside it.
QString stateOf(const QString& path) {
#if defined(Q_OS_WIN)
    // No links, devices or mode bits to look at: the type, size, permissions Qt reports, content.
    const QFileInfo file(path);
    QString state = u"%1 %2 %3"_s.arg(file.isDir()    ? u"dir"_s
                                      : file.isFile() ? u"file"_s
                                                      : u"-"_s)
                        .arg(int(file.permissions()), 0, 16)
                        .arg(file.exists() ? file.size() : -1);
    if (file.isFile()) {
        QFile bytes(path);
        if (bytes.open(QIODevice::ReadOnly)) {
            state +=
                u" "_s + QString::fromLatin1(QCryptographicHash::hash(bytes.read(1 << 20),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex());
        }
    }
#else
    struct stat target {};
    struct stat link {};
    const QByteArray name = QFile::encodeName(path);
    const bool exists = ::stat(name.constData(), &target) == 0;
    const bool linked = ::lstat(name.constData(), &link) == 0;
    QString state = u"%1 %2 %3"_s.arg(exists ? target.st_mode : 0, 0, 8)
                        .arg(linked ? link.st_mode : 0, 0, 8)
                        .arg(exists ? qint64(target.st_size) : -1);
    if (exists && S_ISREG(target.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            state +=
                u" "_s + QString::fromLatin1(QCryptographicHash::hash(file.read(1 << 20),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex());
        }
    }
#endif
    const QFileInfo info(path);
    const QStringList beside =
        QDir(info.absolutePath())
            .entryList({info.fileName() + u"*"_s}, QDir::AllEntries | QDir::System | QDir::Hidden);
    return state + u" ["_s + beside.join(u',') + u"]"_s;
}

} // namespace

class TestClipStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsSchemaVersion3();
    void waitsOutAnotherProcessLock();
    void upgradesOlderFiles_data();
    void upgradesOlderFiles();
    void refusesNewerSchema();
    void runsExclusiveActionsInCallOrder();
    void failsAfterClose();
    void destroyingFailsQueuedWork();
    void handleOutlivesTheStore();
    void filesArePrivate();
    void refusesWhatIsNotADatabase_data();
    void refusesWhatIsNotADatabase();
    void createsOnlyWhereCreatingIsTheJob();
    void settings();

    void fingerprintIsSha256OfKindAndContent();
    void savingTwiceKeepsOneRow();
    void savingRevivesDeletedClipWithItsFavorite();
    void savesImages();
    void lists_data();
    void lists();
    void listIsCappedAndOrderedByLatestUse();
    void listCarriesTheStartOfLongTexts_data();
    void listCarriesTheStartOfLongTexts();
    void listReadsNoPageOfLongTexts();
    void touchOrdersStrictlyFirst_data();
    void touchOrdersStrictlyFirst();
    void touchOfGoneClipFails();
    void modifyDeletesAndToggles();
    void pausedFlag();
    void retention_data();
    void retention();
    void refusesUnknownRetention();

private:
    std::unique_ptr<ClipStore> openStore();

    std::unique_ptr<lumo::test::StoreFixture> m_files;
};

void TestClipStore::init() {
    m_files = std::make_unique<lumo::test::StoreFixture>(kNow);
}

void TestClipStore::cleanup() {
    m_files.reset();
}

std::unique_ptr<ClipStore> TestClipStore::openStore() {
    return lumo::waitFor(ClipStore::open(m_files->filePath(u"tessaly.sqlite"_s)));
}

void TestClipStore::createsSchemaVersion3() {
    auto store = openStore();
    QCOMPARE(queryInt(*store, "PRAGMA user_version"), 3);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name "
                              "IN ('clips', 'changes', 'settings', 'notes', 'note_revisions', "
                              "'note_changes')"),
             6);
    QCOMPARE(queryInt(*store, "PRAGMA secure_delete"), 1);
    QCOMPARE(queryText(*store, "PRAGMA journal_mode"), u"delete"_s);
}

void TestClipStore::waitsOutAnotherProcessLock() {
    auto store = openStore();
    lumo::waitFor(store->list()); // after the index upkeep queued at open
    // Another process holds the file's exclusive lock for a while, as a commit or an import does.
    SQLite::Database other(m_files->filePath(u"tessaly.sqlite"_s).toStdString(),
                           SQLite::OPEN_READWRITE);
    other.setBusyTimeout(5'000);
    other.exec("BEGIN EXCLUSIVE");
    QTimer::singleShot(300, [&other] { other.exec("COMMIT"); });
    QElapsedTimer waited;
    waited.start();
    const QString id = lumo::waitFor(store->save(std::nullopt, u"after the lock"_s));
    QVERIFY(waited.elapsed() >= 250); // it waited for the lock instead of failing at once
    QCOMPARE(lumo::waitFor(store->load(id)).value().text, u"after the lock"_s);
    QCOMPARE(lumo::waitFor(store->list(false, u"after"_s)).size(), 1);
}

void TestClipStore::upgradesOlderFiles_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<qint64>("lastUsedOfFirst");
    QTest::newRow("version 1") << u"store-v1.sqlite"_s << qint64(0);
    QTest::newRow("version 2") << u"store-v2.sqlite"_s << qint64(5000);
}

void TestClipStore::upgradesOlderFiles() {
#if defined(Q_OS_WIN)
    QSKIP("The older files are made by a shell script with the sqlite3 program");
#endif
    QFETCH(QString, fixture);
    QFETCH(qint64, lastUsedOfFirst);
    QProcess script;
    script.start(u"sh"_s, {lumo::test::sourcePath(u"tests/fixtures/make_store_fixtures.sh"_s),
                           m_files->dir.path()});
    QVERIFY(script.waitForFinished(30000));
    QCOMPARE(script.exitCode(), 0);
    const QString path = m_files->filePath(fixture);
    QVERIFY(QFile::exists(path));

    auto store = lumo::waitFor(ClipStore::open(path));
    QCOMPARE(queryInt(*store, "PRAGMA user_version"), 3);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips"), 2);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE last_used_at = 0"),
             lastUsedOfFirst == 0 ? 2 : 1);
    QCOMPARE(queryInt(*store, "SELECT last_used_at FROM clips WHERE text = 'first'"),
             lastUsedOfFirst);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'clips_order' AND "
                              "sql LIKE '%last_used_at, kind, id)'"),
             1);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('notes', "
                              "'notes_recent', 'note_revisions', 'note_changes')"),
             4);
    QCOMPARE(lumo::waitFor(store->paused()), true);
    // The upgraded file works like a new one.
    const QString id = lumo::waitFor(store->save(std::nullopt, u"after upgrade"_s));
    QCOMPARE(lumo::waitFor(store->list()).first().id, id);
}

void TestClipStore::refusesNewerSchema() {
    const QString path = m_files->filePath(u"newer.sqlite"_s);
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE clips (id TEXT PRIMARY KEY); PRAGMA user_version = 4");
    }
    const QByteArray before = lumo::test::fileDigest(path);
    QCOMPARE(errorOf(ClipStore::open(path)), u"数据库来自更新版本的 Lumo，请升级后再打开。"_s);
    QCOMPARE(lumo::test::fileDigest(path), before);
}

void TestClipStore::runsExclusiveActionsInCallOrder() {
    auto store = openStore();
    std::vector<int> events; // touched on the worker only, read after both finished
    auto first = store->exclusive([&events](SQLite::Database&) {
        events.push_back(1);
        QThread::msleep(100);
        events.push_back(2);
        return 1;
    });
    auto second = store->exclusive([&events](SQLite::Database&) {
        events.push_back(3);
        return 2;
    });
    QCOMPARE(lumo::waitFor(std::move(second)), 2);
    QCOMPARE(lumo::waitFor(std::move(first)), 1);
    QCOMPARE(events, (std::vector<int>{1, 2, 3}));
}

void TestClipStore::failsAfterClose() {
    auto store = openStore();
    auto queued = store->setSetting(u"k"_s, u"v"_s);
    lumo::waitFor(store->close());
    lumo::waitFor(std::move(queued)); // asked for before the close: it ran
    QCOMPARE(errorOf(store->setting(u"k"_s)), u"数据库已关闭"_s);
    QCOMPARE(errorOf(store->save(std::nullopt, u"late"_s)), u"数据库已关闭"_s);
    store.reset();
    auto reopened = openStore();
    QCOMPARE(lumo::waitFor(reopened->setting(u"k"_s)), std::optional<QString>(u"v"_s));
}

void TestClipStore::destroyingFailsQueuedWork() {
    auto store = openStore();
    std::atomic<bool> started = false;
    std::atomic<bool> release = false;
    // Keeps the worker busy until the store is gone, so the work behind it is still queued.
    auto running = store->exclusive([&started, &release](SQLite::Database& db) {
        started = true;
        while (!release) {
            QThread::msleep(1);
        }
        return db.execAndGet("SELECT COUNT(*) FROM clips").getInt();
    });
    auto queuedSave = store->save(std::nullopt, u"never saved"_s);
    auto queuedList = store->list();
    while (!started) {
        QThread::msleep(1);
    }
    store.reset(); // returns without waiting for the running action
    release = true;
    QCOMPARE(lumo::test::run(std::move(running)).error, lumo::test::ErrorKind::None);
    QCOMPARE(errorOf(std::move(queuedSave)), u"数据库已关闭"_s);
    QCOMPARE(errorOf(std::move(queuedList)), u"数据库已关闭"_s);
    auto reopened = openStore();
    QCOMPARE(queryInt(*reopened, "SELECT COUNT(*) FROM clips"), 0);
}

void TestClipStore::handleOutlivesTheStore() {
    auto store = openStore();
    const lumo::StoreHandle handle = store->handle();
    lumo::waitFor(store->save(std::nullopt, u"kept"_s));
    store.reset();
    QCOMPARE(errorOf(handle.exclusive([](SQLite::Database&) { return 1; })), u"数据库已关闭"_s);
    // The connection was closed on the worker: the file is free for a new store.
    auto reopened = openStore();
    QCOMPARE(lumo::waitFor(reopened->list()).size(), 1);
}

void TestClipStore::filesArePrivate() {
#if defined(Q_OS_WIN)
    QSKIP("Windows files carry no mode bits: the user's profile folder keeps them private");
#endif
    const mode_t previous = ::umask(0);
    const QString path = m_files->filePath(u"tessaly.sqlite"_s);
    auto store = openStore();
    // The journal exists while a write transaction is open; it takes the database's mode.
    const int journalMode = lumo::waitFor(store->exclusive([path](SQLite::Database& db) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        db.exec("INSERT INTO settings (key, value) VALUES ('k', 'v')");
        return lumo::test::fileMode(path + u"-journal"_s);
    }));
    QCOMPARE(lumo::test::fileMode(path), 0600);
    QCOMPARE(journalMode, 0600);
    store.reset();

    // An existing database readable by others is tightened when it is opened.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther));
    QCOMPARE(lumo::test::fileMode(path), 0646);
    store = openStore();
    QCOMPARE(lumo::test::fileMode(path), 0600);

    const QString backup = m_files->filePath(u"backup.json"_s);
    lumo::writeFileAtomically(backup, lumo::waitFor(lumo::exportBackup(*store)));
    QCOMPARE(lumo::test::fileMode(backup), 0600);
    ::umask(previous);
}

// Paths that are not a database are refused before anything is changed: no mode is tightened,
// no journal appears beside them, nothing is written into them, nothing blocks.
void TestClipStore::refusesWhatIsNotADatabase_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("existingOnly");
    QTest::addColumn<QString>("message");
    const struct {
        const char* kind;
        QString message;
    } refused[] = {
        {"text file", kNotADatabase},
        {"link to a text file", kNotADatabase},
        {"character device", kNotAFile},
        {"link to a character device", kNotAFile},
        {"FIFO", kNotAFile},
        {"huge sparse file", kNotADatabase},
        {"directory", kNotAFile},
        {"link to nothing", u"数据库路径是指向不存在文件的链接，Lumo 不会打开或改动它"_s},
        {"another program's database", kNotADatabase},
        {"SQLite header over other bytes", kNotADatabase},
    };
    for (const auto& row : refused) {
#if defined(Q_OS_WIN)
        // Windows has no FIFOs or device paths, and QFile::link makes a shortcut file there.
        const QByteArray kind(row.kind);
        if (kind.contains("link") || kind.contains("device") || kind == "FIFO") {
            continue;
        }
#endif
        QTest::addRow("%s, may create", row.kind)
            << QString::fromLatin1(row.kind) << false << row.message;
        QTest::addRow("%s, existing only", row.kind)
            << QString::fromLatin1(row.kind) << true << row.message;
    }
    QTest::newRow("empty file, existing only") << u"empty file"_s << true << kNotADatabase;
    QTest::newRow("missing, existing only") << u"missing"_s << true << u"数据库文件不存在"_s;
}

void TestClipStore::refusesWhatIsNotADatabase() {
    QFETCH(QString, kind);
    QFETCH(bool, existingOnly);
    QFETCH(QString, message);
    const auto opening =
        existingOnly ? ClipStore::Opening::ExistingOnly : ClipStore::Opening::CreateIfMissing;
    const QString text = m_files->filePath(u"notes.txt"_s);
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a note, not a database\n");
    file.close();
    QVERIFY(QFile::setPermissions(text, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QString path = m_files->filePath(u"tessaly.sqlite"_s);
    const QByteArray name = QFile::encodeName(path);
    if (kind == u"text file"_s) {
        path = text;
    } else if (kind == u"link to a text file"_s) {
        QVERIFY(QFile::link(text, path));
    } else if (kind == u"character device"_s) {
        path = u"/dev/null"_s;
    } else if (kind == u"link to a character device"_s) {
        QVERIFY(QFile::link(u"/dev/null"_s, path));
    } else if (kind == u"FIFO"_s) {
#if !defined(Q_OS_WIN)
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
#endif
    } else if (kind == u"huge sparse file"_s) {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(64) << 30));
    } else if (kind == u"directory"_s) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"link to nothing"_s) {
        QVERIFY(QFile::link(m_files->filePath(u"gone.sqlite"_s), path));
    } else if (kind == u"another program's database"_s) {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE photos (name TEXT)");
    } else if (kind == u"SQLite header over other bytes"_s) {
        QFile bytes(path);
        QVERIFY(bytes.open(QIODevice::WriteOnly));
        bytes.write(QByteArray("SQLite format 3", 16) + QByteArray(8192, '\x7f'));
    } else if (kind == u"empty file"_s) {
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    }
    // What Lumo creates is private; a mode open to others shows any tightening.
#if !defined(Q_OS_WIN)
    if (kind != u"character device"_s && !kind.startsWith(u"link to "_s) && kind != u"missing"_s) {
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), kind == u"directory"_s ? 0755 : 0644),
                 0);
    }
#endif
    const QString before = stateOf(path);
    const QString textBefore = stateOf(text);

    QCOMPARE(refusalOf(path, opening), std::make_pair(message, path));
    QCOMPARE(stateOf(path), before);
    QCOMPARE(stateOf(text), textBefore);
}

// Only where creating is the job does an empty file, or none, become a database; a moved
// database or the file a child window is given must be one already.
void TestClipStore::createsOnlyWhereCreatingIsTheJob() {
    const QString empty = m_files->filePath(u"empty.sqlite"_s);
    QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
    auto created = lumo::waitFor(ClipStore::open(empty, ClipStore::Opening::CreateIfMissing));
    QCOMPARE(queryInt(*created, "PRAGMA user_version"), 3);
    const QString id = lumo::waitFor(created->save(std::nullopt, u"kept"_s));
    created.reset();
    auto existing = lumo::waitFor(ClipStore::open(empty, ClipStore::Opening::ExistingOnly));
    QCOMPARE(lumo::waitFor(existing->load(id))->text, u"kept"_s);
    existing.reset();

    const QString missing = m_files->filePath(u"new.sqlite"_s);
    QCOMPARE(refusalOf(missing, ClipStore::Opening::ExistingOnly).first, u"数据库文件不存在"_s);
    QVERIFY(!QFile::exists(missing));
    auto fresh = lumo::waitFor(ClipStore::open(missing, ClipStore::Opening::CreateIfMissing));
#if !defined(Q_OS_WIN) // Windows files carry no mode bits
    QCOMPARE(lumo::test::fileMode(missing), 0600);
#endif
    lumo::waitFor(fresh->close());
}

void TestClipStore::settings() {
    auto store = openStore();
    QCOMPARE(lumo::waitFor(store->setting(u"absent"_s)), std::nullopt);
    lumo::waitFor(store->setSetting(u"key"_s, u""_s));
    QCOMPARE(lumo::waitFor(store->setting(u"key"_s)), std::optional<QString>(u""_s));
    lumo::waitFor(store->setSetting(u"key"_s, u"second"_s));
    QCOMPARE(lumo::waitFor(store->setting(u"key"_s)), std::optional<QString>(u"second"_s));
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM settings"), 1);
}

void TestClipStore::fingerprintIsSha256OfKindAndContent() {
    QCOMPARE(ClipStore::fingerprint(u"text"_s, "hello"),
             u"eadf732aba96d643feaa39909a300bc8a25b15fabdf41bf20819b8ce8fd3746f"_s);
    QVERIFY(ClipStore::fingerprint(u"image"_s, "hello") !=
            ClipStore::fingerprint(u"text"_s, "hello"));
}

void TestClipStore::savingTwiceKeepsOneRow() {
    auto store = openStore();
    const QString first = lumo::waitFor(store->save(std::nullopt, u"hello"_s));
    lumo::Clock::setForTesting(kNow + 10);
    const QString second = lumo::waitFor(store->save(std::nullopt, u"hello"_s));
    QCOMPARE(first, ClipStore::fingerprint(u"text"_s, "hello"));
    QCOMPARE(second, first);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips"), 1);
    QCOMPARE(queryInt(*store, "SELECT revision FROM clips"), 2);
    QCOMPARE(queryInt(*store, "SELECT updated_at FROM clips"), kNow + 10);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes WHERE operation = 'upsert'"), 2);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes"), 2);
}

void TestClipStore::savingRevivesDeletedClipWithItsFavorite() {
    auto store = openStore();
    const QString id = lumo::waitFor(store->save(std::nullopt, u"https://example.com"_s));
    lumo::waitFor(store->modify(id, false, true));
    lumo::waitFor(store->modify(id, true, std::nullopt));
    QCOMPARE(lumo::waitFor(store->load(id)), std::nullopt);
    lumo::Clock::setForTesting(kNow + 500);
    QCOMPARE(lumo::waitFor(store->save(std::nullopt, u"https://example.com"_s)), id);
    const auto clip = lumo::waitFor(store->load(id));
    QVERIFY(clip);
    QCOMPARE(clip->kind, u"link"_s);
    QCOMPARE(clip->text, u"https://example.com"_s);
    QVERIFY(clip->favorite);
    QCOMPARE(clip->updatedAt, kNow + 500);
    QCOMPARE(queryInt(*store, "SELECT revision FROM clips"), 4);
}

void TestClipStore::savesImages() {
    auto store = openStore();
    const QByteArray png("\x89PNG\r\n\x1a\nbytes", 13);
    const QString id = lumo::waitFor(store->save(png, std::nullopt));
    QCOMPARE(id, ClipStore::fingerprint(u"image"_s, png));
    const auto clip = lumo::waitFor(store->load(id));
    QVERIFY(clip);
    QCOMPARE(clip->kind, u"image"_s);
    QCOMPARE(clip->text, u"图片"_s);
    QCOMPARE(clip->image, std::optional<QByteArray>(png));
    QCOMPARE(lumo::waitFor(store->imageBytes(id)), std::optional<QByteArray>(png));
    const auto listed = lumo::waitFor(store->list());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().image, std::nullopt);
    const QString text = lumo::waitFor(store->save(std::nullopt, u"words"_s));
    QCOMPARE(lumo::waitFor(store->imageBytes(text)), std::nullopt);
}

void TestClipStore::lists_data() {
    QTest::addColumn<bool>("favorites");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("all") << false << QString()
                         << QStringList{u"图片"_s, u"Alpha Beta"_s, u"ÄPFEL"_s, u"alphabet"_s};
    QTest::newRow("favourites") << true << QString() << QStringList{u"Alpha Beta"_s};
    QTest::newRow("ASCII case ignored")
        << false << u"ALPHA"_s << QStringList{u"Alpha Beta"_s, u"alphabet"_s};
    QTest::newRow("non-ASCII case kept") << false << u"äpfel"_s << QStringList{};
    QTest::newRow("images by their text") << false << u"图"_s << QStringList{u"图片"_s};
    QTest::newRow("favourite and query") << true << u"bet"_s << QStringList{u"Alpha Beta"_s};
    QTest::newRow("no match") << false << u"zzz"_s << QStringList{};
}

void TestClipStore::lists() {
    QFETCH(bool, favorites);
    QFETCH(QString, query);
    QFETCH(QStringList, texts);
    auto store = openStore();
    lumo::waitFor(store->save(std::nullopt, u"alphabet"_s));
    lumo::Clock::setForTesting(kNow + 1);
    lumo::waitFor(store->save(std::nullopt, u"ÄPFEL"_s));
    lumo::Clock::setForTesting(kNow + 2);
    const QString favourite = lumo::waitFor(store->save(std::nullopt, u"Alpha Beta"_s));
    lumo::waitFor(store->modify(favourite, false, true));
    lumo::Clock::setForTesting(kNow + 3);
    lumo::waitFor(store->save(QByteArray("img"), std::nullopt));
    lumo::Clock::setForTesting(kNow + 4);
    const QString deleted = lumo::waitFor(store->save(std::nullopt, u"alpha deleted"_s));
    lumo::waitFor(store->modify(deleted, true, std::nullopt));

    QStringList listed;
    for (const lumo::Clip& clip : lumo::waitFor(store->list(favorites, query))) {
        listed << clip.text;
    }
    QCOMPARE(listed, texts);
}

void TestClipStore::listIsCappedAndOrderedByLatestUse() {
    auto store = openStore();
    lumo::waitFor(store->exclusive([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, updated_at) "
                                     "VALUES (printf('%064d', ?1), 'text', 'row', ?1)");
        for (int i = 1; i <= 600; ++i) {
            insert.bind(1, i);
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }));
    const QString oldest = u"%1"_s.arg(1, 64, 10, QChar(u'0'));
    lumo::waitFor(store->touch(oldest));
    const auto clips = lumo::waitFor(store->list());
    QCOMPARE(clips.size(), ClipStore::kListLimit);
    QCOMPARE(clips.first().id, oldest);
    QCOMPARE(clips.first().lastUsedAt, kNow);
    QCOMPARE(clips.at(1).updatedAt, 600);
    QCOMPARE(clips.last().updatedAt, 600 - ClipStore::kListLimit + 2);
}

void TestClipStore::touchOrdersStrictlyFirst_data() {
    QTest::addColumn<qint64>("secondNow");
    QTest::addColumn<qint64>("expectedSecondUse");
    QTest::newRow("same millisecond") << kNow << kNow + 1;
    QTest::newRow("clock set back") << kNow - kHour << kNow + 1;
    QTest::newRow("clock moved on") << kNow + 7 << kNow + 7;
}

void TestClipStore::touchOrdersStrictlyFirst() {
    QFETCH(qint64, secondNow);
    QFETCH(qint64, expectedSecondUse);
    auto store = openStore();
    const QString a = lumo::waitFor(store->save(std::nullopt, u"a"_s));
    const QString b = lumo::waitFor(store->save(std::nullopt, u"b"_s));
    lumo::waitFor(store->touch(a));
    QCOMPARE(lumo::waitFor(store->load(a))->lastUsedAt, kNow + 1); // b was captured at kNow
    lumo::Clock::setForTesting(secondNow);
    lumo::waitFor(store->touch(b));
    QCOMPARE(lumo::waitFor(store->load(b))->lastUsedAt, std::max(expectedSecondUse, kNow + 2));
    QCOMPARE(lumo::waitFor(store->list()).first().id, b);
    // The journal keeps the clock's time, not the adjusted one.
    QCOMPARE(queryInt(*store, "SELECT created_at FROM changes ORDER BY sequence DESC LIMIT 1"),
             secondNow);
}

void TestClipStore::listCarriesTheStartOfLongTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << u"short text"_s << false;
    QTest::newRow("exactly the limit") << QString(ClipStore::kListTextBytes, u'a') << false;
    QTest::newRow("one byte more") << QString(ClipStore::kListTextBytes + 1, u'a') << true;
    // 3 bytes a character: 8192 is not a multiple of 3, so the last one would be split.
    QTest::newRow("Chinese") << QString(100'000, QChar(0x6570)) + u"needle"_s << true;
    // 4 bytes a character (surrogate pairs in UTF-16), after one ASCII byte.
    QTest::newRow("emoji") << u"x"_s + QString::fromUcs4(U"😀").repeated(5000) + u"END"_s << true;
}

void TestClipStore::listCarriesTheStartOfLongTexts() {
    QFETCH(QString, text);
    QFETCH(bool, cut);
    auto store = openStore();
    const QString id = lumo::waitFor(store->save(std::nullopt, text));
    const QList<lumo::Clip> listed = lumo::waitFor(store->list());
    QCOMPARE(listed.size(), 1);
    const lumo::Clip& clip = listed.first();
    QCOMPARE(clip.textTruncated, cut);
    QVERIFY(text.startsWith(clip.text));
    QVERIFY(!clip.text.contains(QChar::ReplacementCharacter));
    QVERIFY(clip.text.toUtf8().size() <= ClipStore::kListTextBytes);
    QVERIFY(clip.text.toUtf8().size() > ClipStore::kListTextBytes - 4 || !cut);
    QCOMPARE(cut ? clip.text.size() < text.size() : clip.text == text, true);
    // load gives the whole text, and a match beyond the cut is still found.
    QCOMPARE(lumo::waitFor(store->load(id))->text, text);
    const QString tail = text.right(3).toUpper();
    QCOMPARE(lumo::waitFor(store->matchingIds({id, u"missing"_s}, tail)), QStringList{id});
    QCOMPARE(lumo::waitFor(store->matchingIds({id}, u"not in it"_s)), QStringList{});
    QCOMPARE(lumo::waitFor(store->list(false, tail)).size(), 1);
}

// A listing reads the order index and the start of each text, never the pages of a long text,
// whatever columns come after it in the row.
void TestClipStore::listReadsNoPageOfLongTexts() {
    auto store = openStore();
    QByteArray text;
    for (int line = 0; text.size() < 4 * 1024 * 1024; ++line) {
        text += "line " + QByteArray::number(line) + " of a long text\n";
    }
    lumo::waitFor(store->save(std::nullopt, QString::fromUtf8(text)));
    for (int i = 0; i < 20; ++i) {
        lumo::waitFor(store->save(std::nullopt, u"short %1"_s.arg(i)));
    }
    const auto pagesRead = [&store](bool reset) {
        return lumo::waitFor(store->exclusive([reset](SQLite::Database& db) {
            if (reset) {
                sqlite3_db_release_memory(db.getHandle()); // nothing cached
            }
            int current = 0;
            int highest = 0;
            sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest,
                              reset ? 1 : 0);
            return current;
        }));
    };
    pagesRead(true);
    QCOMPARE(lumo::waitFor(store->list()).size(), 21);
    QVERIFY2(pagesRead(false) < 64, qPrintable(QString::number(pagesRead(false))));
}

void TestClipStore::touchOfGoneClipFails() {
    auto store = openStore();
    const QString id = lumo::waitFor(store->save(std::nullopt, u"soon gone"_s));
    lumo::waitFor(store->modify(id, true, std::nullopt));
    const qint64 journal = queryInt(*store, "SELECT COUNT(*) FROM changes");
    QCOMPARE(errorOf(store->touch(id)), u"记录已过期或被删除"_s);
    QCOMPARE(errorOf(store->touch(u"missing"_s)), u"记录已过期或被删除"_s);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes"), journal);
    QCOMPARE(queryInt(*store, "SELECT last_used_at FROM clips"), 0);
}

void TestClipStore::modifyDeletesAndToggles() {
    auto store = openStore();
    const QString id = lumo::waitFor(store->save(QByteArray("image bytes"), std::nullopt));
    lumo::Clock::setForTesting(kNow + 99);
    lumo::waitFor(store->modify(id, false, true));
    QCOMPARE(queryInt(*store, "SELECT favorite FROM clips"), 1);
    QCOMPARE(queryInt(*store, "SELECT updated_at FROM clips"), kNow);
    lumo::waitFor(store->modify(id, true, std::nullopt));
    QCOMPARE(queryInt(*store, "SELECT deleted FROM clips"), 1);
    QCOMPARE(queryText(*store, "SELECT text FROM clips"), QString());
    QCOMPARE(queryInt(*store, "SELECT image IS NULL FROM clips"), 1);
    QCOMPARE(queryInt(*store, "SELECT revision FROM clips"), 3);
    QCOMPARE(queryText(*store, "SELECT group_concat(operation) FROM changes"),
             u"upsert,upsert,delete"_s);
}

void TestClipStore::pausedFlag() {
    auto store = openStore();
    QCOMPARE(lumo::waitFor(store->paused()), false);
    lumo::waitFor(store->setPaused(true));
    QCOMPARE(queryText(*store, "SELECT value FROM settings WHERE key = 'paused'"), u"true"_s);
    QCOMPARE(lumo::waitFor(store->paused()), true);
    lumo::waitFor(store->setSetting(u"paused"_s, u"TRUE"_s));
    QCOMPARE(lumo::waitFor(store->paused()), false);
}

void TestClipStore::retention_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("purged");
    QTest::addColumn<QStringList>("left");
    const QStringList all{u"fresh"_s, u"favourite"_s, u"old"_s};
    QTest::newRow("forever") << u"0"_s << 0 << 0 << all;
    QTest::newRow("one day") << u"1"_s << 1 << 1 << QStringList{u"fresh"_s, u"favourite"_s};
    QTest::newRow("not a number") << u"abc"_s << 0 << 0 << all;
    QTest::newRow("not an option") << u"2"_s << 2 << 0 << all;
    QTest::newRow("a week") << u"7"_s << 7 << 0 << all;
}

void TestClipStore::retention() {
    QFETCH(QString, stored);
    QFETCH(int, days);
    QFETCH(int, purged);
    QFETCH(QStringList, left);
    auto store = openStore();
    lumo::Clock::setForTesting(kNow - 25 * kHour);
    lumo::waitFor(store->save(std::nullopt, u"old"_s));
    lumo::Clock::setForTesting(kNow - 25 * kHour + 1);
    const QString favourite = lumo::waitFor(store->save(std::nullopt, u"favourite"_s));
    lumo::waitFor(store->modify(favourite, false, true));
    lumo::Clock::setForTesting(kNow - 23 * kHour);
    lumo::waitFor(store->save(std::nullopt, u"fresh"_s));
    lumo::Clock::setForTesting(kNow);

    lumo::waitFor(store->setSetting(u"retentionDays"_s, stored));
    QCOMPARE(lumo::waitFor(store->retentionDays()), days);
    // Counting what a retention would purge, as the settings ask before a shorter one, purges
    // nothing.
    if (lumo::ClipStore::isRetentionOption(days)) {
        QCOMPARE(lumo::waitFor(store->countExpiring(days)), purged);
        QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 1"), 0);
    }
    QCOMPARE(lumo::waitFor(store->purgeExpired()), purged);
    QStringList texts;
    for (const lumo::Clip& clip : lumo::waitFor(store->list())) {
        texts << clip.text;
    }
    QCOMPARE(texts, left);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE deleted = 1 AND text = '' AND "
                              "image IS NULL"),
             purged);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM changes WHERE operation = 'delete'"), purged);
    QCOMPARE(lumo::waitFor(store->purgeExpired()), 0);
}

void TestClipStore::refusesUnknownRetention() {
    auto store = openStore();
    lumo::Clock::setForTesting(kNow - 2 * 24 * kHour);
    lumo::waitFor(store->save(std::nullopt, u"two days old"_s));
    lumo::Clock::setForTesting(kNow);
    QCOMPARE(errorOf(store->setRetentionDays(2)), u"请选择有效的保存期限"_s);
    QCOMPARE(errorOf(store->countExpiring(2)), u"请选择有效的保存期限"_s);
    QCOMPARE(lumo::waitFor(store->countExpiring(1)), 1);
    QCOMPARE(lumo::waitFor(store->countExpiring(3)), 0);
    QCOMPARE(lumo::waitFor(store->setting(u"retentionDays"_s)), std::nullopt);
    QCOMPARE(lumo::waitFor(store->setRetentionDays(1)), 1);
    QCOMPARE(lumo::waitFor(store->setting(u"retentionDays"_s)), std::optional<QString>(u"1"_s));
}

QTEST_GUILESS_MAIN(TestClipStore)
#include "test_clip_store.moc"
