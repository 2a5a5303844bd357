#pragma once

#include <QtGlobal>

#include <optional>

namespace SQLite {
class Database;
}

namespace lumo::expiry {

// Tombstones live, non-favourite clips captured at or before now minus the retention period, in
// one transaction with one "delete" journal row each. Returns the number of clips purged.
int purgeExpired(SQLite::Database& db, qint64 now);

// The number of clips a purge would tombstone if the retention were days (0: none); reads only.
int countExpiring(SQLite::Database& db, int days, qint64 now);

// The time at which the next clip expires (the oldest live non-favourite capture plus the
// retention period), or nothing when no clip can expire.
std::optional<qint64> nextExpiry(SQLite::Database& db);

} // namespace lumo::expiry
