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
struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
    QByteArray permissions;
    QByteArray path;     // empty for anonymous memory; "[heap]" and the like have no slash
    bool copied = false; // some page was written and is now this process's own copy
};

// The mappings of this process, from /proc/self/smaps.
QList<Mapping> mappings() {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<Mapping> found;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.startsWith("Anonymous:")) {
            if (!found.isEmpty() && line.mid(10).trimmed() != "0 kB") {
                found.last().copied = true;
            }
            continue;
        }
        // A mapping's header: start-end perms offset device inode [path]. Field lines start
        // with a capitalised name and a colon instead.
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash <= 0 || space <= dash) {
            continue;
        }
        bool startOk = false;
        bool endOk = false;
        Mapping mapping;
        mapping.start = line.left(dash).toULongLong(&startOk, 16);
        mapping.end = line.mid(dash + 1, space - dash - 1).toULongLong(&endOk, 16);
        if (!startOk || !endOk || mapping.end <= mapping.start) {
            continue;
        }
        mapping.permissions = line.mid(space + 1, 4);
        if (const qsizetype slash = line.indexOf('/'); slash > space) {
            mapping.path = line.mid(slash).trimmed();
        }
        found.append(mapping);
    }
    return found;
}

bool isFontFile(const QByteArray& path) {
    const QByteArray lower = path.toLower();
    return lower.endsWith(".ttf") || lower.endsWith(".ttc") || lower.endsWith(".otf") ||
           lower.endsWith(".otc");
}

// Pages of a private, read-only file mapping that no write has copied are the file's own
// pages: dropping them loses nothing, the next access maps them again from the file.
bool holdsOnlyFilePages(const Mapping& mapping) {
    return !mapping.path.isEmpty() && !mapping.copied && !mapping.permissions.contains('w') &&
           mapping.permissions.endsWith('p');
}

void dropPages(const Mapping& mapping) {
    madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED);
}
#endif

} // namespace

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
#if defined(Q_OS_LINUX)
    // The font library maps whole font files and reads their tables once when a face is opened
    // (a CJK collection: megabytes); drawing later needs few of those pages.
    for (const Mapping& mapping : mappings()) {
        if (holdsOnlyFilePages(mapping) && isFontFile(mapping.path)) {
            dropPages(mapping);
        }
    }
#endif
}

void releaseStartupPages() {
    releaseFreeMemory();
#if defined(Q_OS_LINUX)
    for (const Mapping& mapping : mappings()) {
        if (holdsOnlyFilePages(mapping)) {
            dropPages(mapping);
        }
    }
#endif
}

} // namespace lumo
