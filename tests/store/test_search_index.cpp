#include "app/store/backup.h"
#include "app/store/clip_store.h"
#include "app/store/search_index.h"
#include "tests/support/store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::Clip;
using lumo::ClipStore;
using lumo::test::queryInt;
using lumo::test::queryText;
using lumo::test::StoreFixture;

namespace {

// The listing as the plain statement gives it, with no index involved: the reference.
QStringList scannedIds(ClipStore& store, bool favorites, const QString& query) {
    return lumo::waitFor(store.exclusive([favorites, query](SQLite::Database& db) {
        SQLite::Statement select(
            db, "SELECT id FROM clips WHERE deleted = 0 AND (? = 0 OR favorite = 1) AND "
                "instr(lower(text), lower(?)) > 0 ORDER BY MAX(updated_at, last_used_at) DESC, "
                "rowid LIMIT 500");
        select.bind(1, favorites ? 1 : 0);
        select.bind(2, query.toStdString());
        QStringList ids;
        while (select.executeStep()) {
            ids << QString::fromStdString(select.getColumn(0).getString());
        }
        return ids;
    }));
}

QStringList listedIds(ClipStore& store, bool favorites, const QString& query) {
    QStringList ids;
    for (const Clip& clip : lumo::waitFor(store.list(favorites, query))) {
        ids << clip.id;
    }
    return ids;
}

bool waitForIndex(ClipStore& store) {
    for (int i = 0; i < 10'000; ++i) {
        if (lumo::waitFor(store.searchIndexComplete())) {
            return true;
        }
    }
    return false;
}

// The longest text the index holds; longer ones are searched without it.
constexpr int kLongText = 65'536;

const QStringList kQueries = {
    u"hello"_s,
    u"HELLO"_s,
    u"World"_s,
    u"o"_s,
    u"O"_s,
    u"lo"_s,
    u"ä"_s,
    u"Ä"_s,
    u"straße"_s,
    u"STRASSE"_s,
    u"数据"_s,
    u"数"_s,
    u"剪贴板数"_s,
    u"图"_s,
    u"图片"_s,
    u"\""_s,
    u"\"\""_s,
    u"*"_s,
    u"a*"_s,
    u"NEAR"_s,
    u"NEAR(a b)"_s,
    u"AND"_s,
    u"x AND y"_s,
    u"^start"_s,
    u"^"_s,
    u"%"_s,
    u"_"_s,
    u"'"_s,
    u"it's"_s,
    u"a OR b"_s,
    u"-"_s,
    u"zz"_s,
    u"nothing at all"_s,
    u"9"_s,
    u"e"_s,
    u"clip 1"_s,
    u"\u0001"_s,
    QString(QChar(0xD800)),
    u"x"_s + QChar(0xDC00) + u"y"_s,
};

// Texts chosen so that every query above meets both matches and near misses.
const QStringList kTexts = {
    u"Hello World"_s,
    u"hello world again"_s,
    u"HELLO"_s,
    u"Ärger und ärger"_s,
    u"Straße"_s,
    u"STRASSE"_s,
    u"数据 剪贴板数据"_s,
    u"数"_s,
    u"\"quoted\" text"_s,
    u"a* star"_s,
    u"NEAR(a b) syntax"_s,
    u"x AND y"_s,
    u"^start of line"_s,
    u"100% sure"_s,
    u"snake_case"_s,
    u"it's here"_s,
    u"a OR b"_s,
    u"dash-dash"_s,
    u"ab"_s,
    u"z"_s,
    u"9"_s,
    u"end with lo"_s,
    u"xy"_s,
    u"https://example.com/NEAR"_s,
};

void fill(ClipStore& store, lumo::test::ClockGuard& clock, qint64 start) {
    qint64 now = start;
    for (int round = 0; round < 3; ++round) {
        for (const QString& text : kTexts) {
            clock.set(++now);
            lumo::waitFor(store.save(std::nullopt, u"%1 clip %2"_s.arg(text).arg(round)));
        }
    }
    for (int i = 0; i < 40; ++i) {
        clock.set(++now);
        const QString id = lumo::waitFor(store.save(std::nullopt, u"clip %1 filler"_s.arg(i)));
        if (i % 3 == 0) {
            lumo::waitFor(store.modify(id, false, true));
        }
    }
    clock.set(++now);
    lumo::waitFor(store.save(QByteArray("\x89PNG image"), std::nullopt));
    // Texts too long for the index, and one just short enough, with matches at their ends.
    const QStringList longTexts = {
        u"long "_s + QString(70'000, u'-') + u" Hello World 数据 ab"_s,
        QString(66'000, u'图') + u" STRASSE it's"_s,
        QString(kLongText - 7, u'.') + u"straße"_s + u'z',
    };
    for (const QString& text : longTexts) {
        clock.set(++now);
        const QString id = lumo::waitFor(store.save(std::nullopt, text));
        lumo::waitFor(store.modify(id, false, text.startsWith(u'图')));
    }
}

// Inserts count live text clips, pattern.arg(i), captured at start + i, in one transaction.
int insertTexts(ClipStore& store, const QString& pattern, int count, qint64 start,
                bool favorite = false) {
    return lumo::waitFor(store.exclusive([=](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, favorite, updated_at) "
                                     "VALUES (?, 'text', ?, ?, ?)");
        int inserted = 0;
        for (; inserted < count; ++inserted) {
            const QString text = pattern.arg(inserted);
            insert.bind(1, ClipStore::fingerprint(u"text"_s, text.toUtf8()).toStdString());
            insert.bind(2, text.toStdString());
            insert.bind(3, favorite ? 1 : 0);
            insert.bind(4, static_cast<int64_t>(start + inserted));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
        return inserted;
    }));
}

} // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void matchesTheScan_data();
    void matchesTheScan();
    void keptCurrentByEveryWriter();
    void repairs_data();
    void repairs();
    void killedFillingResumes();
    void earlierTriggersAreReplacedInPlace();

private:
    std::unique_ptr<StoreFixture> m_files;
    std::unique_ptr<ClipStore> m_store;
};

void TestSearchIndex::initTestCase() {
    m_files = std::make_unique<StoreFixture>();
    m_store = m_files->open();
    fill(*m_store, m_files->clock, lumo::test::kFixtureNow);
    // More recent than all of the above, and more than a search reads before it asks the index
    // (all of them favourites, so that favourites are searched through the index too).
    QCOMPARE(insertTexts(*m_store, u"|%1|"_s, 3500, lumo::test::kFixtureNow + 10'000, true), 3500);
    QVERIFY(waitForIndex(*m_store));
}

void TestSearchIndex::cleanupTestCase() {
    m_store.reset();
    m_files.reset();
}

void TestSearchIndex::matchesTheScan_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("favorites");
    for (const QString& query : kQueries) {
        QTest::addRow("%s", qPrintable(query.toHtmlEscaped() + u" all"_s)) << query << false;
        QTest::addRow("%s", qPrintable(query.toHtmlEscaped() + u" favourites"_s)) << query << true;
    }
}

void TestSearchIndex::matchesTheScan() {
    QFETCH(QString, query);
    QFETCH(bool, favorites);
    const QStringList expected = scannedIds(*m_store, favorites, query);
    QCOMPARE(listedIds(*m_store, favorites, query), expected);
}

void TestSearchIndex::keptCurrentByEveryWriter() {
    StoreFixture files;
    auto store = files.open();
    fill(*store, files.clock, lumo::test::kFixtureNow - 10 * lumo::rows::kDayMillis);
    QVERIFY(waitForIndex(*store));
    const QStringList probes = {u"hello"_s, u"数据"_s, u"lo"_s, u"new"_s, u"o"_s, u"import"_s};
    auto check = [&](const char* step) {
        for (const QString& probe : probes) {
            for (bool favorites : {false, true}) {
                const QStringList expected = scannedIds(*store, favorites, probe);
                if (listedIds(*store, favorites, probe) != expected) {
                    return QString::fromLatin1(step) + u": "_s + probe;
                }
            }
        }
        // The index holds exactly the lowered text of every row that is not too long, and the
        // rows that are, are named as such.
        const qint64 stale = queryInt(
            *store, "SELECT (SELECT COUNT(*) FROM clips_search) + "
                    "(SELECT COUNT(*) FROM clips_search_long) != (SELECT COUNT(*) FROM clips) "
                    "OR EXISTS (SELECT 1 FROM clips c LEFT JOIN clips_search s "
                    "ON s.rowid = c.rowid WHERE length(c.text) <= 65536 AND "
                    "s.body IS NOT lower(c.text) || char(1, 1)) "
                    "OR EXISTS (SELECT 1 FROM clips WHERE length(text) > 65536 AND "
                    "rowid NOT IN (SELECT clip FROM clips_search_long))");
        return stale == 0 ? QString() : QString::fromLatin1(step) + u": stale entries"_s;
    };
    files.clock.set(lumo::test::kFixtureNow);
    QCOMPARE(check("filled"), QString());
    const QString id = lumo::waitFor(store->save(std::nullopt, u"a new Hello"_s));
    QCOMPARE(check("save"), QString());
    lumo::waitFor(store->save(std::nullopt, u"a new Hello"_s));
    QCOMPARE(check("re-capture"), QString());
    lumo::waitFor(store->modify(id, true, std::nullopt));
    QCOMPARE(check("delete"), QString());
    lumo::waitFor(store->save(std::nullopt, u"a new Hello"_s));
    QCOMPARE(check("revive"), QString());
    const QString longText = QString(kLongText, u'n') + u"ew Hello"_s;
    const QString longId = lumo::waitFor(store->save(std::nullopt, longText));
    QCOMPARE(check("long save"), QString());
    lumo::waitFor(store->modify(longId, true, std::nullopt));
    QCOMPARE(check("long delete"), QString());
    lumo::waitFor(store->save(std::nullopt, longText));
    QCOMPARE(check("long revive"), QString());
    // Around the limit, in characters of one, three and four bytes: the index counts characters.
    for (const QString& unit : {u"n"_s, u"图"_s, u"\U0001F600"_s}) {
        for (const int count : {kLongText, kLongText + 1}) {
            QString text;
            for (int i = 0; i < count; ++i) {
                text += unit;
            }
            lumo::waitFor(store->save(std::nullopt, text));
            const QString step = u"%1 × U+%2"_s.arg(count).arg(text.toUcs4().first(), 0, 16);
            QCOMPARE(check(qPrintable(step)), QString());
        }
    }
    QCOMPARE(lumo::waitFor(store->setRetentionDays(7)) > 0, true);
    QCOMPARE(check("purge"), QString());
    lumo::waitFor(store->setRetentionDays(0));
    const lumo::ClearPreview preview = lumo::waitFor(store->previewClear(0, false));
    QVERIFY(preview.count() > 0);
    lumo::waitFor(store->clearPreview(preview));
    QCOMPARE(check("clear"), QString());
    const QByteArray backup =
        R"({"app":"lumoC","version":2,"notes":[],"clips":[)"
        R"({"kind":"text","text":"import Hello","favorite":true,"updatedAt":5},)"
        R"({"kind":"text","text":"a new Hello","favorite":true,"updatedAt":6}]})";
    QCOMPARE(lumo::waitFor(lumo::importBackup(*store, backup)), 2);
    QCOMPARE(check("import"), QString());

    // A second process writes the same file.
    QProcess writer;
    writer.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"store_writer"_s),
                 {u"write"_s, files.databasePath(), u"300"_s, u"new from elsewhere "_s});
    QVERIFY(writer.waitForFinished(60'000));
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(queryInt(*store, "SELECT COUNT(*) FROM clips WHERE text LIKE 'new from elsewhere%'") >
            0);
    QCOMPARE(check("other process"), QString());
    QCOMPARE(queryText(*store, "PRAGMA quick_check"), u"ok"_s);
}

void TestSearchIndex::repairs_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("trigger missing") << u"trigger"_s;
    QTest::newRow("half-built by a killed process") << u"half"_s;
    QTest::newRow("damaged pages") << u"pages"_s;
}

void TestSearchIndex::repairs() {
    QFETCH(QString, damage);
    StoreFixture files;
    {
        auto store = files.open();
        fill(*store, files.clock, lumo::test::kFixtureNow);
        // Enough rows for the index to span many pages, written in one transaction: the triggers
        // index them as they index saved clips, without a commit (and its syncs) for each.
        insertTexts(*store, u"bulk hello %1"_s, 2000, lumo::test::kFixtureNow + 1000);
        QVERIFY(waitForIndex(*store));
        lumo::waitFor(store->close());
    }
    const qint64 clipCount = [&] {
        SQLite::Database db(files.databasePath().toStdString(), SQLite::OPEN_READWRITE);
        if (damage == u"missing"_s) {
            lumo::searchIndex::drop(db);
        } else if (damage == u"trigger"_s) {
            db.exec("DROP TRIGGER clips_search_update");
        } else if (damage == u"half"_s) {
            // What a kill between two filling steps leaves: a prefix indexed, the rest not.
            db.exec("UPDATE clips_search_state SET indexed_through = 700, complete = 0");
            db.exec("DELETE FROM clips_search WHERE rowid > 700");
        }
        return db.execAndGet("SELECT COUNT(*) FROM clips").getInt64();
    }();
    if (damage == u"pages"_s) {
        int page = 0;
        int pageSize = 0;
        {
            SQLite::Database db(files.databasePath().toStdString(), SQLite::OPEN_READONLY);
            page = db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = "
                                 "'clips_search_data'")
                       .getInt();
            pageSize = db.execAndGet("PRAGMA page_size").getInt();
        }
        QFile file(files.databasePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(page - 1) * pageSize));
        file.write(QByteArray(pageSize, '\x5a'));
        file.close();
        SQLite::Database db(files.databasePath().toStdString(), SQLite::OPEN_READONLY);
        QVERIFY(db.execAndGet("PRAGMA quick_check(clips_search_data)").getString() != "ok");
        QCOMPARE(db.execAndGet("PRAGMA quick_check(clips)").getString(), std::string("ok"));
    }

    auto store = files.open();
    // Right away, whatever the index's state: the scan's results.
    for (const QString& query : {u"hello"_s, u"lo"_s, u"bulk hello 1999"_s}) {
        QCOMPARE(listedIds(*store, false, query), scannedIds(*store, false, query));
    }
    QVERIFY(waitForIndex(*store));
    for (const QString& query : {u"hello"_s, u"lo"_s, u"bulk hello 1999"_s, u"数据"_s}) {
        QCOMPARE(listedIds(*store, false, query), scannedIds(*store, false, query));
    }
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips"), clipCount);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips_search_long"), 2);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips_search"), clipCount - 2);
    QCOMPARE(queryText(*store, "PRAGMA quick_check"), u"ok"_s);
    QCOMPARE(queryInt(*store, "PRAGMA user_version"), 3);
}

void TestSearchIndex::killedFillingResumes() {
    StoreFixture files;
    {
        auto store = files.open();
        lumo::waitFor(store->exclusive([](SQLite::Database& db) {
            // A history as an older release leaves it: no index, 20,000 clips of 2 KB.
            lumo::searchIndex::drop(db);
            SQLite::Transaction transaction(db);
            SQLite::Statement insert(
                db, "INSERT INTO clips (id, kind, text, updated_at) VALUES (?, 'text', ?, ?)");
            for (int i = 0; i < 20'000; ++i) {
                const QString text = u"clip %1 "_s.arg(i) + QString(2000, QChar(u'a' + i % 26));
                insert.bind(1, ClipStore::fingerprint(u"text"_s, text.toUtf8()).toStdString());
                insert.bind(2, text.toStdString());
                insert.bind(3, static_cast<int64_t>(i));
                insert.exec();
                insert.reset();
            }
            transaction.commit();
        }));
    }
    QProcess writer;
    writer.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"store_writer"_s),
                 {u"index"_s, files.databasePath()});
    QByteArray output;
    while (!output.contains("indexed ") || output.count('\n') < 2) {
        QVERIFY2(writer.waitForReadyRead(30'000), output.constData());
        output += writer.readAllStandardOutput();
    }
    writer.kill();
    QVERIFY(writer.waitForFinished(10'000));
    QVERIFY2(!output.contains("complete"), output.constData());

    auto store = files.open();
    const qint64 through = queryInt(*store, "SELECT indexed_through FROM clips_search_state");
    QVERIFY(through > 0);
    QCOMPARE(queryInt(*store, "SELECT complete FROM clips_search_state"), 0);
    for (const QString& query : {u"clip 19999 "_s, u"zzz"_s, u"clip 1 a"_s}) {
        QCOMPARE(listedIds(*store, false, query), scannedIds(*store, false, query));
    }
    QVERIFY(waitForIndex(*store));
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips_search"), 20'000);
    for (const QString& query : {u"clip 19999 "_s, u"zzz"_s, u"clip 1 a"_s, u"9"_s}) {
        QCOMPARE(listedIds(*store, false, query), scannedIds(*store, false, query));
    }
    QCOMPARE(queryText(*store, "PRAGMA quick_check"), u"ok"_s);
}

void TestSearchIndex::earlierTriggersAreReplacedInPlace() {
    // The triggers of a file an earlier release indexed.
    const char* const earlier[] = {
        "CREATE TRIGGER clips_search_insert AFTER INSERT ON clips BEGIN INSERT OR REPLACE INTO "
        "clips_search (rowid, body) SELECT new.rowid, lower(new.text) || char(1, 1) WHERE "
        "substr(new.text, 65537, 1) = ''; INSERT OR REPLACE INTO clips_search_long (clip) SELECT "
        "new.rowid WHERE substr(new.text, 65537, 1) <> ''; END",
        "CREATE TRIGGER clips_search_update AFTER UPDATE OF text ON clips BEGIN DELETE FROM "
        "clips_search WHERE rowid = old.rowid; DELETE FROM clips_search_long WHERE clip = "
        "old.rowid; INSERT OR REPLACE INTO clips_search (rowid, body) SELECT new.rowid, "
        "lower(new.text) || char(1, 1) WHERE substr(new.text, 65537, 1) = ''; INSERT OR REPLACE "
        "INTO clips_search_long (clip) SELECT new.rowid WHERE substr(new.text, 65537, 1) <> ''; "
        "END",
    };
    StoreFixture files;
    {
        auto store = files.open();
        fill(*store, files.clock, lumo::test::kFixtureNow);
        QVERIFY(waitForIndex(*store));
        lumo::waitFor(store->close());
    }
    constexpr qint64 kMark = 1'000'000;
    {
        SQLite::Database db(files.databasePath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db);
        db.exec("DROP TRIGGER clips_search_insert");
        db.exec("DROP TRIGGER clips_search_update");
        for (const char* sql : earlier) {
            db.exec(sql);
        }
        // A rebuilt index would start its state row again.
        db.exec("UPDATE clips_search_state SET indexed_through = " + std::to_string(kMark));
        transaction.commit();
    }

    auto store = files.open();
    QVERIFY(waitForIndex(*store));
    QCOMPARE(queryInt(*store, "SELECT indexed_through FROM clips_search_state"), kMark);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger' AND "
                              "sql LIKE '%WHERE substr(new.text, 65537, 1)%'"),
             0);
    // The new triggers sort new texts as the old ones did.
    const QString longText = QString(kLongText, u'数') + u"据 hello"_s;
    lumo::waitFor(store->save(std::nullopt, longText));
    lumo::waitFor(store->save(std::nullopt, QString(kLongText, u'数')));
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips_search_long"), 3);
    QCOMPARE(queryInt(*store, "SELECT COUNT(*) FROM clips_search") +
                 queryInt(*store, "SELECT COUNT(*) FROM clips_search_long"),
             queryInt(*store, "SELECT COUNT(*) FROM clips"));
    for (const QString& query : {u"数据"_s, u"hello"_s, u"straße"_s}) {
        QCOMPARE(listedIds(*store, false, query), scannedIds(*store, false, query));
    }
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "test_search_index.moc"
