#include "app/store/expiry.h"

#include "app/store/clip_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>

#include <string>
#include <vector>

namespace lumo::expiry {

int storedRetentionDays(SQLite::Database& db) {
    SQLite::Statement query(db, "SELECT value FROM settings WHERE key = 'retentionDays'");
    if (!query.executeStep()) {
        return 0;
    }
    bool ok = false;
    const int days = QString::fromStdString(query.getColumn(0).getString()).toInt(&ok);
    return ok ? days : 0;
}

int purgeExpired(SQLite::Database& db, qint64 now) {
    const int days = storedRetentionDays(db);
    if (days == 0 || !ClipStore::isRetentionOption(days)) {
        return 0;
    }
    const qint64 cutoff = now - days * ClipStore::kDayMillis;
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    std::vector<std::string> ids;
    {
        SQLite::Statement select(
            db, "SELECT id FROM clips WHERE deleted = 0 AND favorite = 0 AND updated_at <= ?");
        select.bind(1, static_cast<int64_t>(cutoff));
        while (select.executeStep()) {
            ids.push_back(select.getColumn(0).getString());
        }
    }
    SQLite::Statement tombstone(db, "UPDATE clips SET deleted = 1, text = ?, image = NULL, "
                                    "revision = revision + 1 WHERE id = ?");
    SQLite::Statement journal(
        db, "INSERT INTO changes (clip_id, operation, created_at) VALUES (?, 'delete', ?)");
    for (const std::string& id : ids) {
        tombstone.bind(1, "");
        tombstone.bind(2, id);
        tombstone.exec();
        tombstone.reset();
        journal.bind(1, id);
        journal.bind(2, static_cast<int64_t>(now));
        journal.exec();
        journal.reset();
    }
    transaction.commit();
    return static_cast<int>(ids.size());
}

} // namespace lumo::expiry
