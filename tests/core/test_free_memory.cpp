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

// A file of 2 MiB whose every page differs from the others.
QByteArray patternBytes() {
    QByteArray bytes(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7 + i / 4096);
    }
    return bytes;
}

const char* mapFile(QFile& file, int protection) {
    void* mapped = mmap(nullptr, size_t(file.size()), protection, MAP_PRIVATE, file.handle(), 0);
    return mapped == MAP_FAILED ? nullptr : static_cast<const char*>(mapped);
}

} // namespace

class TestFreeMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropsReadFontPagesAndKeepsTheirContent();
    void startupPagesDropUnchangedFilePagesOnly();
};

// A font file mapped and read as the font library does: its pages leave the process, and reading
// it again gives the same bytes.
void TestFreeMemory::dropsReadFontPagesAndKeepsTheirContent() {
    QTemporaryDir dir;
    QFile font(dir.filePath(u"Sample-Regular.ttf"_s));
    QVERIFY(font.open(QIODevice::ReadWrite));
    const QByteArray bytes = patternBytes();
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

// Read-only data of a file (as the libraries' code) leaves the process and reads back the same;
// a private mapping a write has copied (as relocated data, made read-only afterwards) keeps the
// written bytes. Fonts-only releasing leaves both alone.
void TestFreeMemory::startupPagesDropUnchangedFilePagesOnly() {
    QTemporaryDir dir;
    const QByteArray bytes = patternBytes();
    QFile plain(dir.filePath(u"library.so"_s));
    QFile relocated(dir.filePath(u"relocated.so"_s));
    for (QFile* file : {&plain, &relocated}) {
        QVERIFY(file->open(QIODevice::ReadWrite));
        QCOMPARE(file->write(bytes), bytes.size());
        file->flush();
    }
    const char* code = mapFile(plain, PROT_READ);
    char* data = const_cast<char*>(mapFile(relocated, PROT_READ | PROT_WRITE));
    QVERIFY(code != nullptr && data != nullptr);
    QCOMPARE(QByteArray(code, bytes.size()), bytes);
    QCOMPARE(QByteArray(data, bytes.size()), bytes);
    data[5000] = 'X'; // one page becomes this process's copy
    QCOMPARE(mprotect(data, size_t(bytes.size()), PROT_READ), 0);
    QVERIFY(residentKilobytes(code) >= 2000);

    lumo::releaseFreeMemory();
    QVERIFY(residentKilobytes(code) >= 2000);

    lumo::releaseStartupPages();
    QVERIFY(residentKilobytes(code) < 100);
    QVERIFY(residentKilobytes(data) >= 4); // the copied page is still there
    QCOMPARE(QByteArray(code, bytes.size()), bytes);
    QByteArray expected = bytes;
    expected[5000] = 'X';
    QCOMPARE(QByteArray(data, bytes.size()), expected);
    munmap(const_cast<char*>(code), size_t(bytes.size()));
    munmap(data, size_t(bytes.size()));
}

QTEST_GUILESS_MAIN(TestFreeMemory)
#include "test_free_memory.moc"
