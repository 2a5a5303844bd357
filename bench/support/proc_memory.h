#pragma once
// The figures of a process the benchmarks read from Linux's /proc: PSS from smaps_rollup, resident
// and peak resident memory from status, and the context switches of a process or thread. A pid of
// 0 means this process.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lumo::bench::proc {

// /proc/<pid>/<file>, or /proc/self/<file> for pid 0.
inline QString path(qint64 pid, const char* file) {
    const QString process = pid == 0 ? QStringLiteral("self") : QString::number(pid);
    return QStringLiteral("/proc/%1/%2").arg(process, QString::fromLatin1(file));
}

// The sum of the numbers after the lines of the file that start with name ("Pss:" appears once);
// -1 when the file cannot be read or no line has the name.
inline qint64 field(const QString& file, const QByteArray& name) {
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        return -1;
    }
    qint64 sum = 0;
    bool found = false;
    for (const QByteArray& line : source.readAll().split('\n')) {
        if (line.startsWith(name)) {
            sum += line.mid(name.size()).trimmed().split(' ').first().toLongLong();
            found = true;
        }
    }
    return found ? sum : -1;
}
inline qint64 field(qint64 pid, const char* file, const QByteArray& name) {
    return field(path(pid, file), name);
}

// Voluntary and involuntary context switches in a status file (a process's or one thread's,
// /proc/<pid>/task/<tid>/status): each one is a wake-up. -1 when it cannot be read.
inline qint64 contextSwitches(const QString& statusFile) {
    const qint64 voluntary = field(statusFile, "voluntary_ctxt_switches:");
    const qint64 involuntary = field(statusFile, "nonvoluntary_ctxt_switches:");
    return voluntary < 0 || involuntary < 0 ? -1 : voluntary + involuntary;
}

// Proportional set size: the process's own pages whole, shared ones divided among their users.
inline qint64 pssKiB(qint64 pid = 0) {
    return field(pid, "smaps_rollup", "Pss:");
}

// The parts of PSS: anonymous memory (the heap, stacks: the process's own) and pages mapped from
// files (code, fonts: the page cache's, shared with every process that maps them, and dropped by
// the kernel itself when memory runs short).
inline qint64 pssAnonKiB(qint64 pid = 0) {
    return field(pid, "smaps_rollup", "Pss_Anon:");
}
inline qint64 pssFileKiB(qint64 pid = 0) {
    return field(pid, "smaps_rollup", "Pss_File:");
}

// Resident set now (VmRSS) and its peak so far (VmHWM).
inline qint64 rssKiB(qint64 pid = 0) {
    return field(pid, "status", "VmRSS:");
}
inline qint64 peakRssKiB(qint64 pid = 0) {
    return field(pid, "status", "VmHWM:");
}

inline double mebibytes(qint64 kibibytes) {
    return double(kibibytes) / 1024.0;
}

} // namespace lumo::bench::proc
