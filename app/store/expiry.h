#pragma once

#include <QtGlobal>

namespace SQLite {
class Database;
}

namespace lumo::expiry {

// Tombstones live, non-favourite clips captured at or before now minus the retention period, in
// one transaction with one "delete" journal row each. Returns the number of clips purged.
int purgeExpired(SQLite::Database& db, qint64 now);

// The number of clips a purge would tombstone if the retention were days (0: none); reads only.
int countExpiring(SQLite::Database& db, int days, qint64 now);

} // namespace lumo::expiry
