#include "app/store/schema.h"

#include "app/core/errors.h"
#include "app/core/file_probe.h"
#include "app/store/clip.h"
#include "app/store/clip_rows.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <string>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace lumo::schema {
namespace {

constexpr const char* kClips = R"sql(
CREATE TABLE clips (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  text TEXT NOT NULL,
  image BLOB,
  favorite INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL,
  revision INTEGER NOT NULL DEFAULT 1,
  deleted INTEGER NOT NULL DEFAULT 0,
  last_used_at INTEGER NOT NULL DEFAULT 0
))sql";

constexpr const char* kClipsRecent =
    "CREATE INDEX clips_recent ON clips (deleted, updated_at DESC)";
// The history order, carrying every column a listing reads besides the text: a listing (and the
// search window's edge) never reads a row itself, which for a row after a 20 MiB text means
// walking its thousands of overflow pages to reach the columns behind it.
constexpr const char* kClipsOrder =
    "CREATE INDEX clips_order ON clips (deleted, MAX(updated_at, last_used_at) DESC, favorite, "
    "updated_at, last_used_at, kind, id)";

constexpr const char* kChanges = R"sql(
CREATE TABLE changes (
  sequence INTEGER PRIMARY KEY AUTOINCREMENT,
  clip_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  created_at INTEGER NOT NULL
))sql";

constexpr const char* kSettings =
    "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

constexpr const char* kNoteTables[] = {
    R"sql(
CREATE TABLE notes (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  tags TEXT NOT NULL DEFAULT '',
  pinned INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  revision INTEGER NOT NULL DEFAULT 1,
  deleted INTEGER NOT NULL DEFAULT 0
))sql",
    "CREATE INDEX notes_recent ON notes (deleted, pinned DESC, updated_at DESC)",
    R"sql(
CREATE TABLE note_revisions (
  note_id TEXT NOT NULL,
  revision INTEGER NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  tags TEXT NOT NULL,
  saved_at INTEGER NOT NULL,
  PRIMARY KEY (note_id, revision)
))sql",
    R"sql(
CREATE TABLE note_changes (
  sequence INTEGER PRIMARY KEY AUTOINCREMENT,
  note_id TEXT NOT NULL,
  revision INTEGER NOT NULL,
  operation TEXT NOT NULL,
  created_at INTEGER NOT NULL
))sql",
};

void createNoteTables(SQLite::Database& db) {
    for (const char* sql : kNoteTables) {
        db.exec(sql);
    }
}

// Waits for another process's lock in steps of kBusyStepMs, up to kBusyTimeoutMs in all.
// SQLite's own time-out sleeps ever longer, up to 100 ms a step, so a read that meets a commit of
// 80 ms would wait 103; here it waits at most a step longer than the lock is held. The time-out is
// measured, not counted in steps: on Windows a sleep lasts at least one timer tick (15.6 ms by
// default), and 15,000 steps would take about four minutes there.
int waitOnBusy(void*, int attempt) {
    // SQLite calls this on the thread that met the lock, with attempt 0 at the start of each wait.
    // (A trivially destructible thread-local: see "Threads" in docs/architecture.md.)
    thread_local std::chrono::steady_clock::time_point started;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) {
        started = now;
    }
    if (now - started >= std::chrono::milliseconds(kBusyTimeoutMs)) {
        return 0;
    }
    sqlite3_sleep(kBusyStepMs);
    return 1;
}

} // namespace

void prepareConnection(SQLite::Database& db) {
    // The main window, the quick bar and translation windows write the same file. A writer waits
    // up to kBusyTimeoutMs for another process's lock instead of failing; the longest holders are
    // rare user actions (import, clear with VACUUM, relocation) that take seconds, not minutes.
    sqlite3_busy_handler(db.getHandle(), &waitOnBusy, nullptr);
    // A save of up to 20 MiB stays in the page cache until its commit. Spilled to the file
    // earlier, it would take the file's exclusive lock at that moment, and other processes could
    // not even read until the commit. The cache grows only while such a transaction runs and gives
    // the pages back after it.
    const int pageSize = db.execAndGet("PRAGMA page_size").getInt();
    db.exec("PRAGMA cache_spill = " + std::to_string(2 * kMaxClipBytes / std::max(pageSize, 512)));
    // Rollback journal, never WAL: between transactions the database is this one file, so the
    // copy a relocation leaves behind and the size the usage pages show are complete and exact
    // (WAL would hold recent pages, and a whole VACUUM, in "-wal" until a checkpoint), and content
    // wiped under secure_delete does not live on in a WAL file. Readers and writers of other
    // processes exclude each other only for the few milliseconds of a commit.
    db.exec("PRAGMA journal_mode = DELETE");
    // Overwrite deleted content in the file; the setting belongs to the connection.
    db.exec("PRAGMA secure_delete = ON");
    // A row replaced through the "replace" conflict rule (backup import) fires the delete
    // triggers too, so the search index drops the old row's entry.
    db.exec("PRAGMA recursive_triggers = ON");
}

void createPrivateFile(const QString& path) {
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw FileSystemError(QFileInfo::exists(path)
                                  ? u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s
                                  : u"无法创建数据库文件"_s,
                              path);
    }
    // The umask may have taken more than group and others away; the owner keeps read and write.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!ok) {
        throw FileSystemError(u"无法设置数据库文件权限"_s, path);
    }
#else
    QFile file(path);
    if (QFileInfo::exists(path) || !file.open(QIODevice::NewOnly)) {
        throw FileSystemError(u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s, path);
    }
#endif
}

void tightenFileMode(const QString& path) {
#if defined(Q_OS_UNIX)
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) == 0 && (info.st_mode & 077) != 0) {
        if (::chmod(name.constData(), info.st_mode & 0700) != 0) {
            throw FileSystemError(u"无法设置数据库文件权限"_s, path);
        }
    }
#else
    Q_UNUSED(path);
#endif
}

namespace {

const QString kNotAFile = u"数据库路径不是普通文件，Lumo 不会打开或改动它"_s;
const QString kDanglingLink = u"数据库路径是指向不存在文件的链接，Lumo 不会打开或改动它"_s;
const QString kNotADatabase = u"该文件不是 Lumo 数据库，Lumo 不会打开或改动它"_s;
const QString kMissing = u"数据库文件不存在"_s;
const QString kDamaged = u"数据库文件已损坏，Lumo 不会改动它"_s;

// The first 16 bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";
constexpr qint64 kHeaderBytes = sizeof kSqliteHeader; // with its terminating zero

// Creates the database file private to the owner when it is missing. Another process may be
// creating it at the same moment (the quick bar and the main window open one file): whoever
// comes second finds it and goes on. Whatever it finds is checked again before it is touched.
void ensurePrivateDatabaseFile(const QString& path) {
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL: never through a link, never onto something that appeared since the check; a FIFO
    // there fails with EEXIST instead of waiting for a writer.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST) {
        throw FileSystemError(u"无法创建数据库文件"_s, path);
    }
    checkDatabaseFile(path, Opening::CreateIfMissing);
#else
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::NewOnly)) {
            return;
        }
        if (!QFileInfo::exists(path)) {
            throw FileSystemError(u"无法创建数据库文件"_s, path);
        }
    }
    checkDatabaseFile(path, Opening::CreateIfMissing);
#endif
}

// Reads, and writes nothing: a file whose pages SQLite cannot read, and another program's
// database (tables but no schema version of Lumo's), are refused before the mode, a journal or
// the schema changes anything.
void refuseForeignDatabase(SQLite::Database& db, const QString& path) {
    if (path == u":memory:"_s) {
        return;
    }
    // Another process may be committing.
    sqlite3_busy_handler(db.getHandle(), &waitOnBusy, nullptr);
    try {
        if (db.execAndGet("PRAGMA user_version").getInt() == 0 &&
            db.execAndGet("SELECT COUNT(*) FROM sqlite_schema").getInt64() != 0) {
            throw FileSystemError(kNotADatabase, path);
        }
    } catch (const SQLite::Exception& error) {
        const int code = error.getErrorCode() & 0xff;
        if (code == SQLITE_NOTADB) {
            throw FileSystemError(kNotADatabase, path);
        }
        if (code == SQLITE_CORRUPT) {
            throw FileSystemError(kDamaged, path);
        }
        throw;
    }
}

} // namespace

void checkDatabaseFile(const QString& path, Opening opening) {
    if (path == u":memory:"_s) {
        return;
    }
    const FileProbe probe = probeFile(path, kHeaderBytes);
    switch (probe.kind) {
    case FileProbe::Kind::Missing:
        if (opening == Opening::ExistingOnly) {
            throw FileSystemError(kMissing, path);
        }
        return;
    case FileProbe::Kind::DanglingLink:
        throw FileSystemError(kDanglingLink, path);
    case FileProbe::Kind::Directory:
    case FileProbe::Kind::Other:
        throw FileSystemError(kNotAFile, path);
    case FileProbe::Kind::Regular:
        break;
    }
    if (probe.size == 0) {
        // SQLite takes an empty file for a new database; only where creating one is the job.
        if (opening == Opening::ExistingOnly) {
            throw FileSystemError(kNotADatabase, path);
        }
        return;
    }
    if (probe.head != QByteArrayView(kSqliteHeader, kHeaderBytes)) {
        throw FileSystemError(kNotADatabase, path);
    }
}

std::unique_ptr<SQLite::Database> openConnection(const QString& path, Opening opening) {
    checkDatabaseFile(path, opening);
    int flags = SQLite::OPEN_READWRITE;
    if (path == u":memory:"_s) {
        flags |= SQLite::OPEN_CREATE;
    } else if (opening == Opening::CreateIfMissing) {
        ensurePrivateDatabaseFile(path);
    }
    auto db = std::make_unique<SQLite::Database>(path.toStdString(), flags);
    refuseForeignDatabase(*db, path);
    // SQLite gives its journal the mode of the database file, so a private file keeps its
    // journal private as well.
    tightenFileMode(path);
    prepareConnection(*db);
    createOrUpgrade(*db);
    ensureOrderIndex(*db);
    return db;
}

// Files of earlier releases have the order index without the listed columns; it is made again
// once, in one transaction (a second process finds it done).
void ensureOrderIndex(SQLite::Database& db) {
    const auto current = [&db] {
        SQLite::Statement select(db, "SELECT sql FROM sqlite_master WHERE name = 'clips_order'");
        return select.executeStep() ? select.getColumn(0).getString() : std::string();
    };
    if (current() == kClipsOrder) {
        return;
    }
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (current() != kClipsOrder) {
        db.exec("DROP INDEX IF EXISTS clips_order");
        db.exec(kClipsOrder);
    }
    transaction.commit();
}

void createOrUpgrade(SQLite::Database& db) {
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version == rows::kSchemaVersion) {
        return;
    }
    if (version > rows::kSchemaVersion) {
        throw FormatError(u"数据库来自更新版本的 Lumo，请升级后再打开。"_s);
    }
    if (version == 0) {
        db.exec(kClips);
        db.exec(kClipsRecent);
        db.exec(kClipsOrder);
        db.exec(kChanges);
        db.exec(kSettings);
        createNoteTables(db);
    } else {
        if (version < 2) {
            db.exec("ALTER TABLE clips ADD COLUMN last_used_at INTEGER NOT NULL DEFAULT 0");
            db.exec(kClipsOrder);
        }
        if (version < 3) {
            createNoteTables(db);
        }
    }
    db.exec("PRAGMA user_version = " + std::to_string(rows::kSchemaVersion));
    transaction.commit();
}

} // namespace lumo::schema
