// Searching a history with texts too long for the trigram index: their grams (built by the
// store's worker after the save) find a match anywhere in them, at the start, in the middle,
// across a slice boundary and at the very end of a 20 MiB text, exactly as the plain scan does,
// also before the grams exist.

#include "app/core/async.h"
#include "app/store/clip_store.h"
#include "app/store/long_text_index.h"
#include "tests/support/store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::ClipStore;
using lumo::test::queryInt;
using lumo::test::StoreFixture;

namespace {

constexpr qint64 kSlice = lumo::longTextIndex::kSliceBytes;

// Lines of words and numbers, as a log or a table copied from somewhere.
QByteArray filler(qsizetype bytes, int seed) {
    // ASCII only, so that the markers' byte offsets stay where they are put.
    static const char* const kWords[] = {"alpha", "report", "value", "line", "status",
                                         "ok",    "item",   "total", "sum"};
    QByteArray text;
    text.reserve(bytes + 64);
    for (qint64 i = 0; text.size() < bytes; ++i) {
        text += kWords[(i * 7 + seed) % 9];
        text += ' ';
        text += QByteArray::number((i * 7919 + seed) % 100'000);
        text += (i % 12 == 11) ? '\n' : ' ';
    }
    text.truncate(bytes);
    return text;
}

void put(QByteArray& text, qint64 at, const QByteArray& marker) {
    text.replace(at, marker.size(), marker);
}

QStringList scannedIds(ClipStore& store, const QString& query) {
    return lumo::waitFor(store.exclusive([query](SQLite::Database& db) {
        SQLite::Statement select(
            db, "SELECT id FROM clips WHERE deleted = 0 AND instr(lower(text), lower(?)) > 0 "
                "ORDER BY MAX(updated_at, last_used_at) DESC, rowid LIMIT 500");
        select.bind(1, query.toStdString());
        QStringList ids;
        while (select.executeStep()) {
            ids << QString::fromStdString(select.getColumn(0).getString());
        }
        return ids;
    }));
}

QStringList listedIds(ClipStore& store, const QString& query) {
    QStringList ids;
    for (const lumo::Clip& clip : lumo::waitFor(store.list(false, query))) {
        ids << clip.id;
    }
    return ids;
}

} // namespace

class TestLongTextSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void findsWhatTheScanFinds_data();
    void findsWhatTheScanFinds();
    void textsWithoutGramsAreScanned();
    void quickBarMatchesCutTexts();
    void aTombstoneTakesItsGramsAlong();

private:
    bool waitForGrams(qint64 sliced);
    QString longestId() const { return m_ids.at(0); }

    std::unique_ptr<StoreFixture> m_files;
    std::unique_ptr<ClipStore> m_store;
    QStringList m_ids; // the 20 MiB text, the 300 KB text
};

bool TestLongTextSearch::waitForGrams(qint64 sliced) {
    return QTest::qWaitFor(
        [&] { return queryInt(*m_store, "SELECT COUNT(*) FROM clips_search_sliced") == sliced; },
        30'000);
}

void TestLongTextSearch::initTestCase() {
    m_files = std::make_unique<StoreFixture>();
    m_store = m_files->open();
    for (int i = 0; i < 40; ++i) {
        m_files->clock.set(lumo::test::kFixtureNow + i);
        lumo::waitFor(m_store->save(std::nullopt, u"short clip %1 alpha report"_s.arg(i)));
    }
    QByteArray big = filler(20 * 1024 * 1024, 1);
    put(big, 100, "Start-Marker");
    put(big, big.size() / 2, "Middle-MARKER-数据x");
    put(big, 3 * kSlice - 6, "Across-the-Boundary"); // begins 6 bytes before a slice ends
    const QByteArray end = "the end marker";
    put(big, big.size() - end.size(), end);
    m_files->clock.set(lumo::test::kFixtureNow + 100);
    m_ids << lumo::waitFor(m_store->save(std::nullopt, QString::fromUtf8(big)));
    QByteArray medium = filler(300'000, 2);
    put(medium, 200'000, "Middle-marker-数据x");
    m_files->clock.set(lumo::test::kFixtureNow + 101);
    m_ids << lumo::waitFor(m_store->save(std::nullopt, QString::fromUtf8(medium)));
    QCOMPARE(queryInt(*m_store, "SELECT COUNT(*) FROM clips_search_long"), 2);
    QVERIFY(waitForGrams(2));
}

void TestLongTextSearch::cleanupTestCase() {
    m_store.reset();
    m_files.reset();
}

void TestLongTextSearch::findsWhatTheScanFinds_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("longMatches"); // of the two long texts
    QTest::newRow("start") << u"start-marker"_s << 1;
    QTest::newRow("middle, both") << u"MIDDLE-marker-数据X"_s << 2;
    QTest::newRow("across a slice boundary") << u"across-the-boundary"_s << 1;
    QTest::newRow("end") << u"the end marker"_s << 1;
    QTest::newRow("end, last byte") << u"r"_s << 2;
    QTest::newRow("common word") << u"report"_s << 2;
    QTest::newRow("one character, none") << u"Q"_s << 0;
    QTest::newRow("a character of three bytes") << u"數"_s << 0;
    QTest::newRow("no match") << u"marker-not-there"_s << 0;
    QTest::newRow("nearly the end") << u"end markerx"_s << 0;
    QTest::newRow("longer than the overlap") << (u"x"_s.repeated(300) + u"start-marker"_s) << 0;
}

void TestLongTextSearch::findsWhatTheScanFinds() {
    QFETCH(QString, query);
    QFETCH(int, longMatches);
    const QStringList expected = scannedIds(*m_store, query);
    QCOMPARE(listedIds(*m_store, query), expected);
    QCOMPARE(int(expected.contains(m_ids[0])) + int(expected.contains(m_ids[1])), longMatches);
}

void TestLongTextSearch::textsWithoutGramsAreScanned() {
    // As if the worker had not come to them yet.
    lumo::waitFor(m_store->exclusive([](SQLite::Database& db) {
        db.exec("DELETE FROM clips_search_sliced");
        db.exec("DELETE FROM clips_search_grams");
    }));
    for (const QString& query : {u"the end marker"_s, u"middle-marker"_s, u"nowhere-at-all"_s}) {
        QCOMPARE(listedIds(*m_store, query), scannedIds(*m_store, query));
    }
    QVERIFY(listedIds(*m_store, u"the end marker"_s).contains(longestId()));
    // The next long save brings the worker back to them.
    lumo::waitFor(m_store->save(std::nullopt, QString::fromUtf8(filler(100'000, 3))));
    QVERIFY(waitForGrams(3));
    QVERIFY(listedIds(*m_store, u"the end marker"_s).contains(longestId()));
}

void TestLongTextSearch::quickBarMatchesCutTexts() {
    const QStringList ids = {m_ids[0], m_ids[1]};
    QCOMPARE(lumo::waitFor(m_store->matchingIds(ids, u"THE END MARKER"_s)), QStringList{m_ids[0]});
    QCOMPARE(lumo::waitFor(m_store->matchingIds(ids, u"middle-marker-数据x"_s)), ids);
    QCOMPARE(lumo::waitFor(m_store->matchingIds(ids, u"marker-not-there"_s)), QStringList{});
}

void TestLongTextSearch::aTombstoneTakesItsGramsAlong() {
    const qint64 rowid = lumo::waitFor(m_store->exclusive([id = longestId()](SQLite::Database& db) {
        SQLite::Statement select(db, "SELECT rowid FROM clips WHERE id = ?");
        select.bind(1, id.toStdString());
        select.executeStep();
        return select.getColumn(0).getInt64();
    }));
    const std::string grams =
        "SELECT COUNT(*) FROM clips_search_grams WHERE clip = " + std::to_string(rowid);
    QVERIFY(queryInt(*m_store, grams) > 0);
    lumo::waitFor(m_store->modify(longestId(), true, std::nullopt));
    QCOMPARE(queryInt(*m_store, grams), 0);
    QVERIFY(!listedIds(*m_store, u"the end marker"_s).contains(longestId()));
    QCOMPARE(listedIds(*m_store, u"report"_s), scannedIds(*m_store, u"report"_s));
}

QTEST_GUILESS_MAIN(TestLongTextSearch)
#include "test_long_text_search.moc"
