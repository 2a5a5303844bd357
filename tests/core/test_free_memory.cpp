#include "app/core/free_memory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mman.h>

using namespace Qt::StringLiterals;

namespace {

// Resident kilobytes of the mapping that starts at address, from /proc/self/smaps.
qint64 residentKilobytes(const void* address) {
    QFile smaps(u"/proc/self/smaps"_s);
    if (!smaps.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray start = QByteArray::number(reinterpret_cast<quintptr>(address), 16) + '-';
    bool inMapping = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.startsWith(start)) {
            inMapping = true;
        } else if (inMapping && line.startsWith("Rss:")) {
            return line.mid(4).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

} // namespace

class TestFreeMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropsReadFontPagesAndKeepsTheirContent();
};

// A font file mapped and read as the font library does: its pages leave the process, and reading
// it again gives the same bytes.
void TestFreeMemory::dropsReadFontPagesAndKeepsTheirContent() {
    QTemporaryDir dir;
    QFile font(dir.filePath(u"Sample-Regular.ttf"_s));
    QVERIFY(font.open(QIODevice::ReadWrite));
    QByteArray bytes(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7 + i / 4096);
    }
    QCOMPARE(font.write(bytes), bytes.size());
    font.flush();
    void* mapped = mmap(nullptr, size_t(bytes.size()), PROT_READ, MAP_PRIVATE, font.handle(), 0);
    QVERIFY(mapped != MAP_FAILED);
    const auto* data = static_cast<const char*>(mapped);
    QCOMPARE(QByteArray(data, bytes.size()), bytes); // every page read once
    QVERIFY(residentKilobytes(mapped) >= 2000);

    lumo::releaseFreeMemory();

    QVERIFY(residentKilobytes(mapped) < 100);
    QCOMPARE(QByteArray(data, bytes.size()), bytes);
    munmap(mapped, size_t(bytes.size()));
}

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "test_free_memory.moc"
