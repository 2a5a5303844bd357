// The running program as a user has it: the real executable (main process and its pre-warmed
// quick-bar child) on the X display, another program owning the clipboard (clipboard_owner).
//
//   - start-up: the executable to its first painted frame, median and longest of nine starts;
//   - memory: PSS of every Lumo process right after start, empty history, window shown;
//   - idle: CPU (share of one core) and wake-ups per second of all Lumo processes together,
//     with a short text, a 3840 × 2160 PNG and a 20 MiB text on the clipboard, window shown and
//     hidden;
//   - copies: a short text, a 3840 × 2160 PNG, then a 20 MiB text (repetitive lines, then varied
//     base64) → row visible to another process; for each, the longest a read of the database by
//     another process (this one) waited for a lock meanwhile, next to the longest such read (a
//     read that reaches a column after a 20 MiB text walks its overflow pages), and the longest
//     another process's writer (BEGIN IMMEDIATE on a connection and thread of its own) waited,
//     during the copy and in the 3 s after it (a long text's search grams are built then); the big
//     texts again from xclip as the owner (a C program, whose own transfer is twice as fast); PSS
//     at rest after all of them;
//   - transfer: for reference, the same texts read from the toolkit owner by xclip with Lumo not
//     running (the X transfer alone);
//   - idle also prints the main process's resident memory;
//   - search: the store's table of every query kind's median and p95 at 100,000 clips, and with
//     twenty 20 MB texts among them (bench/support/search_history.h; this build's store, not
//     LUMO_BENCH_EXECUTABLE's).
//
// Needs an X display:
//   scripts/with-desktop -- build/default/bench/capture/bench_app_figures [--seconds N]
//       [--settle N] [--repeats N] [--search-repeats N] [--without-xclip]
//       [--only startup|memory|idle|copy|transfer|search]

#include "bench/support/first_frame.h"
#include "bench/support/proc_memory.h"
#include "bench/support/search_history.h"
#include "tests/support/clipboard_owner_process.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using lumo::test::ClipboardOwnerProcess;

namespace {

constexpr qint64 kTwentyMiB = 20 * 1024 * 1024;

qint64 steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// One read of the database by another process: all of it, and the part spent waiting for a lock;
// and, over a whole copy, the longest another process's writer waited to begin.
struct ReadTime {
    double total = 0;
    double locked = 0;
    double writerLocked = 0;

    void keepLongest(const ReadTime& other) {
        total = std::max(total, other.total);
        locked = std::max(locked, other.locked);
        writerLocked = std::max(writerLocked, other.writerLocked);
    }
    QString describe() const {
        return u"longest wait for a lock meanwhile %1 ms (longest read %2 ms), a writer's %3 ms"_s
            .arg(locked * 1000, 0, 'f', 0)
            .arg(total * 1000, 0, 'f', 0)
            .arg(writerLocked * 1000, 0, 'f', 0);
    }
};

// Installs the busy handler Lumo's own processes have: another try every 2 ms, so that the time
// a statement waits is the time the file was locked against it, not SQLite's back-off. *since is
// set when a statement first finds the file locked.
void retryEvery2Ms(sqlite3* database, qint64* since) {
    sqlite3_busy_handler(
        database,
        [](void* lockedSince, int attempt) {
            if (attempt == 0) {
                *static_cast<qint64*>(lockedSince) = steadyNanos();
            }
            sqlite3_sleep(2);
            return attempt < 30'000 ? 1 : 0;
        },
        since);
}

// Another process's small writes meanwhile (as the quick bar's touch of a clip or a second
// window's setting): on a thread of its own, BEGIN IMMEDIATE and ROLLBACK every 5 ms, on a
// connection of its own; the longest BEGIN is the longest such a writer waits.
class WriterProbe {
public:
    explicit WriterProbe(const QString& path)
        : m_thread([this, path = path.toUtf8()] { run(path); }) {}
    ~WriterProbe() {
        m_stop = true;
        m_thread.join();
    }
    WriterProbe(const WriterProbe&) = delete;
    WriterProbe& operator=(const WriterProbe&) = delete;

    // The longest wait so far, in seconds.
    double longestWait() const { return double(m_longestNanos.load()) / 1e9; }

private:
    void run(const QByteArray& path) {
        sqlite3* database = nullptr;
        if (sqlite3_open_v2(path.constData(), &database, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(database);
            return;
        }
        qint64 lockedSince = -1;
        retryEvery2Ms(database, &lockedSince);
        while (!m_stop) {
            lockedSince = -1;
            const qint64 start = steadyNanos();
            qint64 waited = 0;
            if (sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                waited = lockedSince < 0 ? 0 : steadyNanos() - lockedSince;
                sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
            } else {
                waited = steadyNanos() - start;
            }
            m_longestNanos = std::max(m_longestNanos.load(), waited);
            sleepMs(5);
        }
        sqlite3_close(database);
    }

    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_longestNanos = 0;
    std::thread m_thread;
};

// The process and every process below it (the quick-bar child).
QList<qint64> processTree(qint64 root) {
    std::map<qint64, qint64> parentOf;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) {
            continue;
        }
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) {
            parentOf[pid] = fields[1].toLongLong();
        }
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parentOf) {
            if (parent == tree[i]) {
                tree.append(pid);
            }
        }
    }
    return tree;
}

QByteArray commandLine(qint64 pid) {
    QFile file(u"/proc/%1/cmdline"_s.arg(pid));
    file.open(QIODevice::ReadOnly);
    return file.readAll().replace('\0', ' ').trimmed();
}

// CPU time of every process of the tree (all threads, also ended ones) and the context switches
// of every live thread: each switch is one wake-up.
struct Usage {
    qint64 cpuNanos = 0;
    std::map<QString, qint64> switches; // "pid/tid"
    std::map<QString, QString> names;   // "pid/tid" → thread name
};

Usage usageOf(const QList<qint64>& pids) {
    Usage usage;
    for (qint64 pid : pids) {
        clockid_t clock;
        timespec cpu{};
        if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0 &&
            clock_gettime(clock, &cpu) == 0) {
            usage.cpuNanos += qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
        }
        const QString tasks = u"/proc/%1/task"_s.arg(pid);
        for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const qint64 count =
                lumo::bench::proc::contextSwitches(tasks + u'/' + tid + u"/status"_s);
            if (count < 0) {
                continue;
            }
            const QString key = u"%1/%2"_s.arg(pid).arg(tid);
            usage.switches[key] = count;
            QFile comm(tasks + u'/' + tid + u"/comm"_s);
            if (comm.open(QIODevice::ReadOnly)) {
                usage.names[key] = QString::fromUtf8(comm.readAll().trimmed());
            }
        }
    }
    return usage;
}

// The built program, or another build of it named by LUMO_BENCH_EXECUTABLE (to compare).
QString executable() {
    const QString other = qEnvironmentVariable("LUMO_BENCH_EXECUTABLE");
    return other.isEmpty() ? QString::fromUtf8(LUMO_EXECUTABLE) : other;
}

// One running Lumo with its own data directory.
class Lumo {
public:
    explicit Lumo(bool hidden) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"APPDATA"_s, m_dir.filePath(u"roaming"_s));
        env.insert(u"LUMO_REPORT_FIRST_FRAME"_s, u"1"_s);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QStringList arguments{u"--conflict-held"_s};
        if (hidden) {
            arguments << u"--hidden"_s;
        }
        m_process.start(executable(), arguments);
        m_process.waitForStarted();
    }
    ~Lumo() {
        if (m_database != nullptr) {
            sqlite3_close(m_database);
        }
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            for (qint64 pid : processTree(m_process.processId())) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
            m_process.waitForFinished();
        }
    }
    Lumo(const Lumo&) = delete;
    Lumo& operator=(const Lumo&) = delete;

    qint64 pid() const { return m_process.processId(); }
    QString databasePath() const { return m_dir.filePath(u"roaming/lumoC/tessaly.sqlite"_s); }

    // Waits until the main process and its pre-warmed quick-bar child run and have settled.
    bool waitUntilSettled() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20'000) {
            if (processTree(pid()).size() >= 2 && QFile::exists(databasePath())) {
                sleepMs(3000); // the child draws its first hidden frame; start-up work ends
                return true;
            }
            sleepMs(50);
        }
        return false;
    }

    // A reader of the database in this process, as a quick bar or translation window reads.
    sqlite3* database() {
        if (m_database == nullptr) {
            sqlite3_open_v2(databasePath().toUtf8().constData(), &m_database, SQLITE_OPEN_READONLY,
                            nullptr);
            retryEvery2Ms(m_database, &m_lockedSince);
        }
        return m_database;
    }

    // Whether the search grams of the long text with this id are complete: true or false, or
    // nothing when the program keeps no grams (a build before them) or the read failed.
    std::optional<bool> gramsComplete(const QString& id) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database(),
                               "SELECT EXISTS (SELECT 1 FROM clips_search_sliced WHERE clip = "
                               "(SELECT rowid FROM clips WHERE id = ?))",
                               -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return std::nullopt;
        }
        const QByteArray key = id.toUtf8();
        sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        std::optional<bool> complete;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            complete = sqlite3_column_int(statement, 0) == 1;
        }
        sqlite3_finalize(statement);
        return complete;
    }

    // One read: whether the clip with this id is stored. The time the read took, and the part of
    // it spent waiting for another process's lock, go to time.
    bool hasClip(const QString& id, ReadTime& time) {
        const qint64 start = steadyNanos();
        m_lockedSince = -1;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database(), "SELECT 1 FROM clips WHERE id = ? AND deleted = 0", -1,
                           &statement, nullptr);
        const QByteArray key = id.toUtf8();
        sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        const int result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        const qint64 end = steadyNanos();
        time.total = (end - start) / 1e9;
        time.locked = m_lockedSince < 0 ? 0 : (end - m_lockedSince) / 1e9;
        return result == SQLITE_ROW;
    }

private:
    qint64 m_lockedSince = -1; // when the current read first found the file locked
    QTemporaryDir m_dir;
    QProcess m_process;
    sqlite3* m_database = nullptr;
};

// A screenshot-like picture: gradient, panels, lines of text.
QImage screenLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(37, 60, 240));
    gradient.setColorAt(1, QColor::fromHsv(157, 90, 200));
    painter.fillRect(image.rect(), gradient);
    painter.setFont(QFont(u"Sans"_s, height / 60));
    for (int row = 0; row < 12; ++row) {
        const QRect panel(width / 16 + (row % 3) * width / 3, height / 14 + (row / 3) * height / 4,
                          width / 4, height / 5);
        painter.fillRect(panel, QColor(255, 255, 255, 200));
        painter.setPen(QColor(40, 48, 75));
        painter.drawText(panel.adjusted(12, 12, -12, -12), Qt::TextWordWrap,
                         u"item %1 — the quick brown fox jumps over the lazy dog 0123456789 "
                         "剪贴板 内容 预览"_s.arg(row));
    }
    return image;
}

// Log-like lines that repeat with small changes; exactly 20 MiB.
QByteArray repetitiveText(int run) {
    QByteArray text = "run " + QByteArray::number(run) + " of the repetitive text\n";
    int line = 0;
    while (text.size() < kTwentyMiB) {
        text += "2026-12-15 10:00:" + QByteArray::number(line % 60).rightJustified(2, '0') +
                " INFO worker " + QByteArray::number(line % 8) +
                " handled the request for /api/items in 12 ms\n";
        ++line;
    }
    text.truncate(kTwentyMiB);
    return text;
}

// Random bytes in base64, 76 characters a line, like an encoded file; exactly 20 MiB.
QByteArray variedText() {
    QByteArray raw(kTwentyMiB / 4 * 3, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    const QByteArray encoded = raw.toBase64();
    QByteArray text;
    text.reserve(kTwentyMiB + 100);
    for (qsizetype i = 0; text.size() < kTwentyMiB; i += 76) {
        text += encoded.mid(i, 76);
        text += '\n';
    }
    text.truncate(kTwentyMiB);
    return text;
}

// The clip id: SHA-256 over kind, colon and content. The bench compares builds, so it computes
// the id itself rather than with the store's code.
QString clipId(const QByteArray& kind, const QByteArray& content) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kind + ':');
    hash.addData(content);
    return QString::fromLatin1(hash.result().toHex());
}

// Every text here is of kind "text": none has a scheme before its first colon.
QString textId(const QByteArray& utf8) {
    return clipId("text", utf8);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// Reads the database until the clip is stored. Returns the seconds from startedAt() (negative
// while not yet known) to the first read that saw the row, or -1 after a minute; the longest read
// and the longest wait for a lock go to longest.
double waitUntilStored(Lumo& lumo, const QString& id, const std::function<qint64()>& startedAt,
                       ReadTime& longest) {
    longest = {};
    const WriterProbe writer(lumo.databasePath());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60'000) {
        ReadTime read;
        const bool stored = lumo.hasClip(id, read);
        const qint64 seenAt = steadyNanos();
        longest.keepLongest(read);
        longest.writerLocked = writer.longestWait();
        const qint64 start = startedAt();
        if (stored && start >= 0) {
            return (seenAt - start) / 1e9;
        }
        sleepMs(2);
    }
    return -1;
}

// What another process met for ms after a copy was stored, while the store's worker may still
// work on what was saved (a long text's search grams).
struct Aftermath {
    ReadTime longest;        // the longest waits of its reads and of its writer
    double gramsAfter = -1;  // seconds from the stored row to the text's complete grams
    bool keepsGrams = false; // the program keeps grams of long texts
    QString describe() const {
        const QString grams = !keepsGrams ? u"no grams kept"_s
                              : gramsAfter < 0
                                  ? u"grams not complete by then"_s
                                  : u"grams complete %1 s after"_s.arg(gramsAfter, 0, 'f', 2);
        return u"in the 3 s after: read waits %1 ms, writer %2 ms, %3"_s
            .arg(longest.locked * 1000, 0, 'f', 0)
            .arg(longest.writerLocked * 1000, 0, 'f', 0)
            .arg(grams);
    }
};

Aftermath watchAfterwards(Lumo& lumo, const QString& id, int ms) {
    Aftermath after;
    const WriterProbe writer(lumo.databasePath());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        ReadTime read;
        lumo.hasClip(u"none"_s, read);
        after.longest.keepLongest(read);
        if (after.gramsAfter < 0) {
            const std::optional<bool> complete = lumo.gramsComplete(id);
            after.keepsGrams = after.keepsGrams || complete.has_value();
            if (complete.value_or(false)) {
                after.gramsAfter = double(timer.elapsed()) / 1000;
            }
        }
        sleepMs(2);
    }
    after.longest.writerLocked = writer.longestWait();
    return after;
}

// PSS of each Lumo process and of all together, one line each, with its anonymous and file parts.
void printPss(Lumo& lumo) {
    qint64 total = 0;
    qint64 anon = 0;
    qint64 file = 0;
    const auto line = [](qint64 pss, qint64 anonymous, qint64 mapped, const char* who) {
        std::printf("  PSS %6.1f MiB (anonymous %5.1f, files %5.1f)  %s\n",
                    lumo::bench::proc::mebibytes(pss), lumo::bench::proc::mebibytes(anonymous),
                    lumo::bench::proc::mebibytes(mapped), who);
    };
    for (qint64 pid : processTree(lumo.pid())) {
        const qint64 pss = lumo::bench::proc::pssKiB(pid);
        const qint64 anonymous = lumo::bench::proc::pssAnonKiB(pid);
        const qint64 mapped = lumo::bench::proc::pssFileKiB(pid);
        total += pss;
        anon += anonymous;
        file += mapped;
        line(pss, anonymous, mapped,
             commandLine(pid).contains("--quick-bar-window") ? "quick-bar child" : "main");
    }
    line(total, anon, file, "all processes");
}

// Hands content to the owner; the clock starts when the owner has taken the clipboard.
double copyAndWait(Lumo& lumo, ClipboardOwnerProcess& owner, const QStringList& arguments,
                   const QString& id, ReadTime& longest) {
    owner.send(arguments);
    return waitUntilStored(
        lumo, id,
        [&owner] {
            QCoreApplication::processEvents(); // the owner's output
            return owner.ownedAt();
        },
        longest);
}

// Has xclip take the clipboard with the file's text (it stays in the background and serves it
// until another program copies); the clock starts before xclip has even read the file.
double copyFromXclip(Lumo& lumo, const QString& path, const QString& id, ReadTime& longest) {
    const qint64 start = steadyNanos();
    if (QProcess::execute(u"xclip"_s, {u"-i"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s,
                                       u"UTF8_STRING"_s, path}) != 0) {
        return -1;
    }
    return waitUntilStored(
        lumo, id, [start] { return start; }, longest);
}

void measureStartup() {
    std::printf("\n== start-up to the first painted frame (empty history, window shown) ==\n");
    std::vector<double> seconds;
    for (int i = 0; i < 9; ++i) {
        QTemporaryDir dir;
        QProcess process;
        const double taken = lumo::bench::startToFirstFrame(
            process, executable(), lumo::bench::firstFrameEnvironment(dir.filePath(u"roaming"_s)));
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished();
        }
        if (taken < 0) {
            std::printf("  lumo did not report a first frame\n");
            return;
        }
        seconds.push_back(taken);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("  median %.0f ms, longest %.0f ms\n", seconds[seconds.size() / 2] * 1000,
                seconds.back() * 1000);
}

void measureMemory() {
    std::printf("\n== memory right after start (empty history, window shown) ==\n");
    Lumo lumo(false);
    if (!lumo.waitUntilSettled()) {
        std::printf("lumo did not start with its quick-bar child\n");
        return;
    }
    printPss(lumo);
}

// settle: seconds between the capture and the window, for the work a capture leaves behind
// (the list's and the toolkit's caches) to end.
void measureIdle(int seconds, int settle) {
    QTemporaryDir files;
    const QString png = files.filePath(u"4k.png"_s);
    screenLike(3840, 2160).save(png, "PNG");
    QFile pngFile(png);
    pngFile.open(QIODevice::ReadOnly);
    const QString pngId = clipId("image", pngFile.readAll());
    const QByteArray big = repetitiveText(0);
    const QString bigPath = writeFile(files, u"big.txt"_s, big);
    const QByteArray shortText = "a short text on the clipboard";

    struct Content {
        const char* name;
        QStringList arguments;
        QString id;
    };
    const std::vector<Content> contents = {
        {"short text", {u"--text"_s, QString::fromUtf8(shortText)}, textId(shortText)},
        {"4K PNG", {u"--format"_s, u"image/png"_s, png}, pngId},
        {"20 MiB text", {u"--text-file"_s, bigPath}, textId(big)},
    };
    std::printf("\n== idle, %d s per figure from %d s after the capture, all Lumo processes ==\n",
                seconds, settle);
    for (const bool hidden : {false, true}) {
        Lumo lumo(hidden);
        if (!lumo.waitUntilSettled()) {
            std::printf("lumo did not start with its quick-bar child\n");
            return;
        }
        ClipboardOwnerProcess owner;
        owner.own({u"--text"_s, u"start"_s});
        for (const Content& content : contents) {
            ReadTime longest;
            if (copyAndWait(lumo, owner, content.arguments, content.id, longest) < 0) {
                std::printf("  %-12s window %-6s: not captured\n", content.name,
                            hidden ? "hidden" : "shown");
                continue;
            }
            sleepMs(settle * 1000);
            const QList<qint64> pids = processTree(lumo.pid());
            const Usage before = usageOf(pids);
            const qint64 start = steadyNanos();
            sleepMs(seconds * 1000);
            const Usage after = usageOf(pids);
            const double elapsed = (steadyNanos() - start) / 1e9;
            qint64 wakeups = 0;
            QStringList byThread;
            for (const auto& [thread, count] : after.switches) {
                const auto earlier = before.switches.find(thread);
                const qint64 woke =
                    count - (earlier == before.switches.end() ? 0 : earlier->second);
                wakeups += woke;
                if (woke > 0) {
                    byThread.append(u"%1 %2"_s.arg(after.names.at(thread)).arg(woke));
                }
            }
            for (const auto& [thread, count] : before.switches) {
                wakeups += after.switches.contains(thread) ? 0 : 1; // ended: woke once to end
            }
            std::printf("  %-12s window %-6s: CPU %.4f %% of a core, %.2f wake-ups/s, "
                        "main process resident %.1f MiB\n",
                        content.name, hidden ? "hidden" : "shown",
                        100.0 * (after.cpuNanos - before.cpuNanos) / 1e9 / elapsed,
                        wakeups / elapsed,
                        lumo::bench::proc::mebibytes(lumo::bench::proc::rssKiB(lumo.pid())));
            std::printf("      wake-ups by thread: %s\n", qPrintable(byThread.join(u", "_s)));
            std::fflush(stdout);
        }
    }
}

// The X selection transfer alone, without Lumo: the owner's text read by xclip, a small C
// client. No reader of the clipboard can be faster than this with the same owner.
void measureTransfer(int repeats) {
    std::printf(
        "\n== the same 20 MiB texts read from the same owner by xclip, Lumo not running ==\n");
    QTemporaryDir files;
    ClipboardOwnerProcess owner;
    owner.own({u"--text"_s, u"start"_s});
    for (int run = 1; run <= repeats; ++run) {
        for (const bool varied : {false, true}) {
            const QByteArray text = varied ? variedText() : repetitiveText(run);
            const QString path = writeFile(files, u"copy.txt"_s, text);
            if (owner.change({u"--text-file"_s, path}) < 0) {
                std::printf("  the owner did not take the clipboard\n");
                return;
            }
            QProcess reader;
            reader.setStandardOutputFile(QProcess::nullDevice());
            const qint64 start = steadyNanos();
            reader.start(u"xclip"_s,
                         {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, u"UTF8_STRING"_s});
            const bool done = reader.waitForFinished(60'000) && reader.exitCode() == 0;
            const double seconds = (steadyNanos() - start) / 1e9;
            std::printf("  %-10s: %s\n", varied ? "varied" : "repetitive",
                        done ? qPrintable(u"read in %1 s"_s.arg(seconds, 0, 'f', 3))
                             : "xclip failed");
            std::fflush(stdout);
        }
    }
}

void measureCopies(int repeats, bool withXclip) {
    std::printf("\n== copy of a text → stored (window shown) ==\n");
    Lumo lumo(false);
    if (!lumo.waitUntilSettled()) {
        std::printf("lumo did not start with its quick-bar child\n");
        return;
    }
    QTemporaryDir files;
    ClipboardOwnerProcess owner;
    owner.own({u"--text"_s, u"start"_s});
    ReadTime opening;
    lumo.hasClip(QString(), opening);
    // A short text first, for the everyday case (the first capture after start included).
    for (int run = 1; run <= repeats; ++run) {
        const QByteArray text = "a short text, copy " + QByteArray::number(run);
        ReadTime longest;
        const double seconds =
            copyAndWait(lumo, owner, {u"--text"_s, QString::fromUtf8(text)}, textId(text), longest);
        std::printf("  short text: copy → stored %s\n",
                    seconds < 0 ? "not within 60 s"
                                : qPrintable(u"%1 ms"_s.arg(seconds * 1000, 0, 'f', 1)));
        sleepMs(1500);
    }
    // A 3840 × 2160 screenshot, a new one each time.
    for (int run = 1; run <= repeats; ++run) {
        QImage image = screenLike(3840, 2160);
        QPainter(&image).fillRect(run * 10, 0, 10, 10, Qt::black);
        const QString png = files.filePath(u"shot.png"_s);
        image.save(png, "PNG");
        QFile pngFile(png);
        pngFile.open(QIODevice::ReadOnly);
        ReadTime longest;
        const QString id = clipId("image", pngFile.readAll());
        const double seconds =
            copyAndWait(lumo, owner, {u"--format"_s, u"image/png"_s, png}, id, longest);
        const Aftermath after = watchAfterwards(lumo, id, 3000);
        std::printf("  4K PNG    : copy → stored %s, %s; %s\n",
                    seconds < 0 ? "not within 60 s" : qPrintable(u"%1 s"_s.arg(seconds, 0, 'f', 3)),
                    qPrintable(longest.describe()), qPrintable(after.describe()));
        std::fflush(stdout);
    }
    // The big texts from the toolkit owner, then from a small C owner (xclip), whose transfer
    // takes half the time: the figure that shows Lumo's own share.
    for (const bool fromXclip : {false, true}) {
        if (fromXclip && !withXclip) {
            continue;
        }
        for (int run = 1; run <= repeats; ++run) {
            for (const bool varied : {false, true}) {
                const QByteArray text =
                    varied ? variedText() : repetitiveText(fromXclip ? 100 + run : run);
                const QString path = writeFile(files, u"copy.txt"_s, text);
                ReadTime longest;
                const double seconds =
                    fromXclip
                        ? copyFromXclip(lumo, path, textId(text), longest)
                        : copyAndWait(lumo, owner, {u"--text-file"_s, path}, textId(text), longest);
                const Aftermath after = watchAfterwards(lumo, textId(text), 3000);
                std::printf("  %-10s%s: copy → stored %s, %s; %s\n",
                            varied ? "varied" : "repetitive", fromXclip ? " from xclip" : "",
                            seconds < 0 ? "not within 60 s"
                                        : qPrintable(u"%1 s"_s.arg(seconds, 0, 'f', 3)),
                            qPrintable(longest.describe()), qPrintable(after.describe()));
                std::fflush(stdout);
            }
        }
    }
    std::printf("\n== memory at rest after these copies (window shown) ==\n");
    printPss(lumo);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int seconds = 60;
    int repeats = 3;
    int settle = 2;
    int searchRepeats = 20;
    QString only;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--seconds"_s) {
            seconds = args[i + 1].toInt();
        } else if (args[i] == u"--settle"_s) {
            settle = args[i + 1].toInt();
        } else if (args[i] == u"--repeats"_s) {
            repeats = args[i + 1].toInt();
        } else if (args[i] == u"--search-repeats"_s) {
            searchRepeats = args[i + 1].toInt();
        } else if (args[i] == u"--only"_s) {
            only = args[i + 1];
        }
    }
    std::printf("program: %s\n", qPrintable(executable()));
    if (only.isEmpty() || only == u"startup"_s) {
        measureStartup();
    }
    if (only.isEmpty() || only == u"memory"_s) {
        measureMemory();
    }
    if (only.isEmpty() || only == u"copy"_s) {
        measureCopies(repeats, !args.contains(u"--without-xclip"_s));
    }
    if (only.isEmpty() || only == u"transfer"_s) {
        measureTransfer(repeats);
    }
    if (only.isEmpty() || only == u"idle"_s) {
        measureIdle(seconds, settle);
    }
    if (only.isEmpty() || only == u"search"_s) {
        lumo::bench::history::printSearchTable(searchRepeats);
    }
    return 0;
}
