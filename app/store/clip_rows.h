#pragma once
// The statements every writer of clip rows shares, below ClipStore: the journal row, the
// tombstone, settings, the content fingerprint and the store's fixed numbers. ClipStore, expiry,
// clearing and backup import all write through these, so a row changes the same way everywhere.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace SQLite {
class Column;
class Database;
class Statement;
} // namespace SQLite

namespace lumo::rows {

inline constexpr int kSchemaVersion = 3;
inline constexpr int kListLimit = 500;
// How much of a text a listed clip carries: at least 2,048 characters of any script.
inline constexpr int kListTextBytes = 8192;
inline constexpr std::array<int, 6> kRetentionOptions = {0, 1, 3, 7, 30, 365};
inline constexpr qint64 kDayMillis = 86'400'000;
// The text stored for an image clip.
inline constexpr char16_t kImageText[] = u"图片";

bool isRetentionOption(int days);

// SHA-256 of the kind, a colon and the content, as 64 lower-case hex digits.
QString fingerprint(const QString& kind, const QByteArray& content);

std::string utf8(const QString& text);
QString columnText(const SQLite::Column& column);
std::string columnString(const SQLite::Column& column);
std::optional<QByteArray> columnBytes(const SQLite::Column& column);
void bindBytes(SQLite::Statement& statement, int index, const std::optional<QByteArray>& bytes);

// Appends one row to the changes journal; operation is "upsert" or "delete".
void appendChange(SQLite::Database& db, const std::string& id, const char* operation, qint64 now);

// Deletes clips inside the caller's transaction: each one's content is wiped, it is marked deleted
// with its revision raised, and "delete" goes to the journal. Both statements are prepared once,
// so a batch of thousands costs no more than it must.
class Deletions {
public:
    Deletions(SQLite::Database& db, qint64 now);
    ~Deletions();
    Deletions(const Deletions&) = delete;
    Deletions& operator=(const Deletions&) = delete;

    // Returns the rows changed. With onlyLive, a row that is already deleted is left alone (0);
    // the deletion is journalled either way.
    int remove(const std::string& id, bool onlyLive);

private:
    std::unique_ptr<SQLite::Statement> m_tombstone;
    std::unique_ptr<SQLite::Statement> m_journal;
    qint64 m_now;
};

std::optional<QString> readSetting(SQLite::Database& db, const std::string& key);
void writeSetting(SQLite::Database& db, const std::string& key, const std::string& value);

// The stored "retentionDays" as a number; absent or unreadable gives 0 (keep forever).
int storedRetentionDays(SQLite::Database& db);

// Number of live clips and their content bytes (text bytes plus image bytes).
struct LiveTotals {
    qint64 count = 0;
    qint64 bytes = 0;
};
LiveTotals liveTotals(SQLite::Database& db);

} // namespace lumo::rows
