// SQLite's allocator: page buffers and big blocks of a big write on huge-page slabs and mappings
// that go back to the system once freed; everything else from malloc as before.

#include "app/core/async.h"
#include "app/store/clip_content.h"
#include "app/store/clip_store.h"
#include "app/store/sqlite_memory.h"

#include <sqlite3.h>

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;
namespace memory = lumo::sqliteMemory;

class TestSqliteMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void blocksByKindAndPlace_data();
    void blocksByKindAndPlace();
    void ordinaryBlocksPassWhileSlabsLive();
    void fullSlabsMakeRoomAndEmptyOnesGo();
    void growingBlocksKeepTheirBytes();
    void bigSaveReadsBackAndGivesEverythingBack();
};

void TestSqliteMemory::initTestCase() {
    // Before anything else in this process has used SQLite.
    QVERIFY(memory::install());
    QVERIFY(memory::install()); // once is enough; asking again changes nothing
}

void TestSqliteMemory::blocksByKindAndPlace_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("bigWrite");
    QTest::addColumn<int>("slabs");
    QTest::addColumn<int>("mappings");

    QTest::newRow("small, big write") << 200 << true << 0 << 0;
    QTest::newRow("page buffer, big write") << 4096 + 200 << true << 1 << 0;
    QTest::newRow("64 KiB page buffer, big write") << 65536 + 300 << true << 1 << 0;
    // A connection keeps a buffer of exactly 64 KiB for as long as it is open.
    QTest::newRow("exactly 64 KiB, big write") << 65536 << true << 0 << 0;
    QTest::newRow("between pages and big blocks") << 300'000 << true << 0 << 0;
    QTest::newRow("big block, big write") << 20 * 1024 * 1024 << true << 0 << 1;
    QTest::newRow("page buffer, ordinary") << 4096 + 200 << false << 0 << 0;
    QTest::newRow("big block, ordinary") << 20 * 1024 * 1024 << false << 0 << 0;
}

void TestSqliteMemory::blocksByKindAndPlace() {
    QFETCH(int, bytes);
    QFETCH(bool, bigWrite);
    QFETCH(int, slabs);
    QFETCH(int, mappings);

    std::optional<memory::BigWrite> scope;
    if (bigWrite) {
        scope.emplace();
    }
    auto* block = static_cast<unsigned char*>(sqlite3_malloc(bytes));
    QVERIFY(block != nullptr);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
    QVERIFY(sqlite3_msize(block) >= sqlite3_uint64(bytes));
    block[0] = 1;
    block[bytes - 1] = 2; // the whole block is usable
    QCOMPARE(int(memory::held().slabs), slabs);
    QCOMPARE(int(memory::held().mappings), mappings);
    scope.reset(); // freeing works the same outside a big write
    sqlite3_free(block);
    QCOMPARE(int(memory::held().slabs), 0);
    QCOMPARE(int(memory::held().mappings), 0);
    QCOMPARE(int(memory::held().bytes), 0);
}

void TestSqliteMemory::ordinaryBlocksPassWhileSlabsLive() {
    memory::BigWrite scope;
    void* slot = sqlite3_malloc(4096 + 200);
    auto* small = static_cast<char*>(sqlite3_malloc(100));
    std::memset(small, 's', 100);
    QVERIFY(sqlite3_msize(small) >= 100);
    small = static_cast<char*>(sqlite3_realloc(small, 300)); // an ordinary block stays one
    QCOMPARE(QByteArray(small, 100), QByteArray(100, 's'));
    QCOMPARE(int(memory::held().slabs), 1);
    sqlite3_free(small);
    QCOMPARE(int(memory::held().slabs), 1); // the slot still holds its slab
    sqlite3_free(slot);
    QCOMPARE(int(memory::held().slabs), 0);
}

void TestSqliteMemory::fullSlabsMakeRoomAndEmptyOnesGo() {
    memory::BigWrite scope;
    std::vector<void*> blocks;
    // More page buffers than one 2 MiB slab holds.
    for (int i = 0; i < 1000; ++i) {
        blocks.push_back(sqlite3_malloc(4096 + 136));
        QVERIFY(blocks.back() != nullptr);
        std::memset(blocks.back(), i & 0xff, 4096 + 136);
    }
    QCOMPARE(int(memory::held().slabs), 3);
    // Every buffer kept its own bytes: no two slots overlap.
    for (int i = 0; i < 1000; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[std::size_t(i)]);
        QCOMPARE(int(bytes[0]), i & 0xff);
        QCOMPARE(int(bytes[4096 + 135]), i & 0xff);
    }
    // Freed buffers are handed out again before a new slab is made.
    sqlite3_free(blocks[10]);
    blocks[10] = sqlite3_malloc(4096 + 136);
    QCOMPARE(int(memory::held().slabs), 3);
    for (void* block : blocks) {
        sqlite3_free(block);
    }
    QCOMPARE(int(memory::held().slabs), 0);
    QCOMPARE(int(memory::held().bytes), 0);
}

void TestSqliteMemory::growingBlocksKeepTheirBytes() {
    memory::BigWrite scope;
    auto* block = static_cast<char*>(sqlite3_malloc(5000)); // a slot
    std::memset(block, 'a', 5000);
    block = static_cast<char*>(sqlite3_realloc(block, 3 * 1024 * 1024)); // to a mapping
    QVERIFY(block != nullptr);
    QCOMPARE(QByteArray(block, 5000), QByteArray(5000, 'a'));
    QCOMPARE(int(memory::held().slabs), 0);
    QCOMPARE(int(memory::held().mappings), 1);
    std::memset(block + 5000, 'b', 3 * 1024 * 1024 - 5000);
    block = static_cast<char*>(sqlite3_realloc(block, 3 * 1024 * 1024 + 10)); // fits the mapping
    QCOMPARE(int(memory::held().mappings), 1);
    block = static_cast<char*>(sqlite3_realloc(block, 5 * 1024 * 1024)); // a new mapping
    QCOMPARE(QByteArray(block + 3 * 1024 * 1024 - 1, 1), QByteArray("b"));
    QCOMPARE(QByteArray(block, 1), QByteArray("a"));
    QCOMPARE(int(memory::held().mappings), 1);
    block = static_cast<char*>(sqlite3_realloc(block, 100)); // shrinking keeps the start
    QCOMPARE(QByteArray(block, 100), QByteArray(100, 'a'));
    sqlite3_free(block);
    QCOMPARE(int(memory::held().bytes), 0);
}

void TestSqliteMemory::bigSaveReadsBackAndGivesEverythingBack() {
    QTemporaryDir dir;
    auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"clips.sqlite"_s)));
    QByteArray text;
    for (int line = 0; text.size() < 20 * 1024 * 1024 - 200; ++line) {
        text += "line " + QByteArray::number(line) + " of a big text 数据\n";
    }
    const QString id = lumo::waitFor(store->save(lumo::ClipContent::ofUtf8(text)));
    const auto clip = lumo::waitFor(store->load(id));
    QVERIFY(clip.has_value());
    QCOMPARE(clip->text.toUtf8(), text);
    QCOMPARE(int(memory::held().slabs), 0);
    QCOMPARE(int(memory::held().mappings), 0);
    lumo::waitFor(store->close());
}

QTEST_GUILESS_MAIN(TestSqliteMemory)
#include "test_sqlite_memory.moc"
