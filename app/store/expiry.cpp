#include "app/store/expiry.h"

#include "app/store/clip_rows.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <vector>

namespace lumo::expiry {

int purgeExpired(SQLite::Database& db, qint64 now) {
    const int days = rows::storedRetentionDays(db);
    if (days == 0 || !rows::isRetentionOption(days)) {
        return 0;
    }
    const qint64 cutoff = now - days * rows::kDayMillis;
    const auto expired = [&db, cutoff] {
        std::vector<std::string> ids;
        SQLite::Statement select(
            db, "SELECT id FROM clips WHERE deleted = 0 AND favorite = 0 AND updated_at <= ?");
        select.bind(1, static_cast<int64_t>(cutoff));
        while (select.executeStep()) {
            ids.push_back(select.getColumn(0).getString());
        }
        return ids;
    };
    // Runs before every list refresh: with nothing to purge it takes no write lock.
    if (expired().empty()) {
        return 0;
    }
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const std::vector<std::string> ids = expired();
    rows::Deletions deletions(db, now);
    for (const std::string& id : ids) {
        deletions.remove(id, false);
    }
    transaction.commit();
    return static_cast<int>(ids.size());
}

int countExpiring(SQLite::Database& db, int days, qint64 now) {
    if (days == 0 || !rows::isRetentionOption(days)) {
        return 0;
    }
    SQLite::Statement count(
        db, "SELECT COUNT(*) FROM clips WHERE deleted = 0 AND favorite = 0 AND updated_at <= ?");
    count.bind(1, static_cast<int64_t>(now - days * rows::kDayMillis));
    count.executeStep();
    return count.getColumn(0).getInt();
}

std::optional<qint64> nextExpiry(SQLite::Database& db) {
    const int days = rows::storedRetentionDays(db);
    if (days == 0 || !rows::isRetentionOption(days)) {
        return std::nullopt;
    }
    // Along clips_recent from its oldest live entry.
    SQLite::Statement oldest(db, "SELECT updated_at FROM clips WHERE deleted = 0 AND "
                                 "favorite = 0 ORDER BY updated_at LIMIT 1");
    if (!oldest.executeStep() || oldest.getColumn(0).isNull()) {
        return std::nullopt;
    }
    return oldest.getColumn(0).getInt64() + days * rows::kDayMillis;
}

} // namespace lumo::expiry
