#include "app/core/free_memory.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// This process's resident kilobytes, from /proc/self/status.
qint64 residentKilobytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

} // namespace

class TestFreeMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freedHeapBelowALiveBlockLeavesTheProcess();
};

// 64 MiB of small heap blocks, written and freed while a block above them stays in use: the
// allocator keeps their pages until it is asked to give them back.
void TestFreeMemory::freedHeapBelowALiveBlockLeavesTheProcess() {
#if !defined(__GLIBC__)
    QSKIP("only glibc's allocator keeps freed pages below a live block");
#else
    constexpr std::size_t kBlock = 64 * 1024;
    constexpr int kBlocks = 1024;
    std::vector<char*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        QVERIFY(block != nullptr);
        std::memset(block, i & 0xFF, kBlock);
        blocks.push_back(block);
    }
    auto* above = static_cast<char*>(std::malloc(kBlock)); // keeps the heap from shrinking
    QVERIFY(above != nullptr);
    std::memset(above, 1, kBlock);
    for (char* block : blocks) {
        std::free(block);
    }
    const qint64 held = residentKilobytes();

    lumo::releaseFreeMemory();

    const qint64 after = residentKilobytes();
    QVERIFY2(held - after > 32 * 1024,
             qPrintable(u"resident %1 kB before, %2 kB after"_s.arg(held).arg(after)));
    QCOMPARE(above[kBlock - 1], char(1)); // the live block keeps its content
    std::free(above);
#endif
}

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "test_free_memory.moc"
