#include "app/core/free_memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace lumo {
namespace {

#if defined(Q_OS_LINUX)
bool isFontFile(const QByteArray& path) {
    const QByteArray lower = path.toLower();
    return lower.endsWith(".ttf") || lower.endsWith(".ttc") || lower.endsWith(".otf") ||
           lower.endsWith(".otc");
}

// The font library maps whole font files read-only and reads their tables once when a face is
// opened (a CJK collection: megabytes). Those pages are dropped from this process; the few that
// drawing needs later come back from the file on their own.
void releaseFontPages() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return;
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // start-end perms offset device inode path; only the path holds a slash.
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype pathStart = line.indexOf('/');
        if (fields.size() < 2 || fields[1] != "r--p" || pathStart < 0 ||
            !isFontFile(line.mid(pathStart).trimmed())) {
            continue;
        }
        const QList<QByteArray> range = fields[0].split('-');
        bool startOk = false;
        bool endOk = false;
        const quintptr start = range.value(0).toULongLong(&startOk, 16);
        const quintptr end = range.value(1).toULongLong(&endOk, 16);
        if (startOk && endOk && end > start) {
            madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        }
    }
}
#endif

} // namespace

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#if defined(Q_OS_LINUX)
    releaseFontPages();
#endif
}

} // namespace lumo
