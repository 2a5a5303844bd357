#pragma once

namespace SQLite {
class Database;
}

namespace lumo::schema {

// Connection settings every process applies on open.
void prepareConnection(SQLite::Database& db);

// Creates the tables of a new file or upgrades an older schema to the current version, in one
// transaction. Refuses a file written by a newer release.
void createOrUpgrade(SQLite::Database& db);

} // namespace lumo::schema
