#pragma once

#include <QString>

#include <memory>

namespace SQLite {
class Database;
}

namespace lumo::schema {

// How long a connection waits for another process's lock before SQLITE_BUSY.
inline constexpr int kBusyTimeoutMs = 30'000;
// How often a waiting connection tries again.
inline constexpr int kBusyStepMs = 2;

// Connection settings every process applies on open: busy time-out, journal mode, secure delete.
void prepareConnection(SQLite::Database& db);

// Creates path as an empty file readable by the user only (0600 whatever the umask); fails when
// anything exists there already. On platforms without POSIX modes it only creates the file.
void createPrivateFile(const QString& path);
// Takes every permission of group and others away from an existing file.
void tightenFileMode(const QString& path);

// Whether opening may make a new database: only where no file is there yet, or an empty one.
enum class Opening { CreateIfMissing, ExistingOnly };

// Refuses, before anything is changed, a path that is not a regular file (a directory, a FIFO,
// a device, a link to nothing), a file that is not an SQLite database, and, unless creating is
// allowed, a missing or empty file. The FileSystemError names the path.
void checkDatabaseFile(const QString& path, Opening opening);

// Checks the file, then opens or creates it, applies the connection settings and creates or
// upgrades the schema.
std::unique_ptr<SQLite::Database> openConnection(const QString& path,
                                                 Opening opening = Opening::CreateIfMissing);

// Creates the tables of a new file or upgrades an older schema to the current version, in one
// transaction. Refuses a file written by a newer release.
void createOrUpgrade(SQLite::Database& db);

// Makes the history order index carry every column a listing reads, replacing the narrower one
// of earlier releases.
void ensureOrderIndex(SQLite::Database& db);

} // namespace lumo::schema
