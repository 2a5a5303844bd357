#pragma once

#include "app/core/async.h"

#include <QList>
#include <QString>

namespace SQLite {
class Database;
}

namespace lumo {

class ClipStore;

struct ClipboardUsage {
    qint64 count = 0;
    qint64 bytes = 0; // text bytes plus image bytes of live clips
    qint64 databaseBytes = 0;
};

struct ClearCandidate {
    QString id;
    qint64 revision = 0;
    qint64 bytes = 0;

    friend bool operator==(const ClearCandidate&, const ClearCandidate&) = default;
};

// A snapshot of what a clear would remove; valid while none of its candidates changes.
struct ClearPreview {
    int days = 0;
    qint64 cutoff = 0; // clips captured at or before it are included
    qint64 bytes = 0;
    qint64 databaseBytes = 0;
    bool includeFavorites = false;
    QList<ClearCandidate> candidates; // ordered by id

    qint64 count() const { return candidates.size(); }
};

struct ClearResult {
    qint64 count = 0;
    qint64 bytes = 0;
    qint64 databaseBytesBefore = 0;
    qint64 databaseBytesAfter = 0;
    bool compacted = false;
};

// Space used by clips and notes, for the settings and cleanup pages.
struct StorageUsage {
    qint64 clipCount = 0;
    qint64 clipBytes = 0;
    qint64 noteCount = 0;
    qint64 noteBytes = 0; // live notes plus every stored revision
    qint64 databaseBytes = 0;

    static Task<StorageUsage> read(ClipStore& store);
};

// Size of the database file and its "-wal" and "-shm" side files; 0 for ":memory:".
qint64 databaseFileBytes(const QString& databasePath);

namespace storage {

// The statements behind ClipStore::usage, previewClear and clearPreview; they run on the
// store's worker with its lock held.
ClipboardUsage clipUsage(SQLite::Database& db, const QString& databasePath);
ClearPreview previewClear(SQLite::Database& db, const QString& databasePath, int days,
                          bool includeFavorites);
ClearResult clearPreview(SQLite::Database& db, const QString& databasePath,
                         const ClearPreview& preview);

} // namespace storage
} // namespace lumo
