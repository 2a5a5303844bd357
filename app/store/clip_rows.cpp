#include "app/store/clip_rows.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace lumo::rows {

bool isRetentionOption(int days) {
    return std::find(kRetentionOptions.begin(), kRetentionOptions.end(), days) !=
           kRetentionOptions.end();
}

QString fingerprint(const QString& kind, const QByteArray& content) {
    // OpenSSL's SHA-256 uses the processor's SHA instructions where it has them: a 20 MiB text
    // hashes in about 15 ms instead of the toolkit's 100.
    const QByteArray prefix = kind.toUtf8() + ':';
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), prefix.constData(), std::size_t(prefix.size())) != 1 ||
        EVP_DigestUpdate(context.get(), content.constData(), std::size_t(content.size())) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString columnText(const SQLite::Column& column) {
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

std::string columnString(const SQLite::Column& column) {
    return std::string(static_cast<const char*>(column.getBlob()),
                       static_cast<std::size_t>(column.getBytes()));
}

std::optional<QByteArray> columnBytes(const SQLite::Column& column) {
    if (column.isNull()) {
        return std::nullopt;
    }
    return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
}

void bindBytes(SQLite::Statement& statement, int index, const std::optional<QByteArray>& bytes) {
    if (bytes) {
        statement.bind(index, bytes->constData(), static_cast<int>(bytes->size()));
    } else {
        statement.bind(index);
    }
}

namespace {

constexpr const char* kJournal =
    "INSERT INTO changes (clip_id, operation, created_at) VALUES (?, ?, ?)";

void journal(SQLite::Statement& insert, const std::string& id, const char* operation, qint64 now) {
    insert.bind(1, id);
    insert.bind(2, operation);
    insert.bind(3, static_cast<int64_t>(now));
    insert.exec();
    insert.reset();
}

} // namespace

void appendChange(SQLite::Database& db, const std::string& id, const char* operation, qint64 now) {
    SQLite::Statement insert(db, kJournal);
    journal(insert, id, operation, now);
}

Deletions::Deletions(SQLite::Database& db, qint64 now)
    : m_tombstone(std::make_unique<SQLite::Statement>(
          db, "UPDATE clips SET deleted = 1, text = '', image = NULL, revision = revision + 1 "
              "WHERE id = ? AND (? = 0 OR deleted = 0)"))
    , m_journal(std::make_unique<SQLite::Statement>(db, kJournal))
    , m_now(now) {}

Deletions::~Deletions() = default;

int Deletions::remove(const std::string& id, bool onlyLive) {
    m_tombstone->bind(1, id);
    m_tombstone->bind(2, onlyLive ? 1 : 0);
    const int changed = m_tombstone->exec();
    m_tombstone->reset();
    journal(*m_journal, id, "delete", m_now);
    return changed;
}

std::optional<QString> readSetting(SQLite::Database& db, const std::string& key) {
    SQLite::Statement query(db, "SELECT value FROM settings WHERE key = ?");
    query.bind(1, key);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return columnText(query.getColumn(0));
}

void writeSetting(SQLite::Database& db, const std::string& key, const std::string& value) {
    SQLite::Statement insert(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
    insert.bind(1, key);
    insert.bind(2, value);
    insert.exec();
}

int storedRetentionDays(SQLite::Database& db) {
    bool ok = false;
    const int days = readSetting(db, "retentionDays").value_or(QString()).toInt(&ok);
    return ok ? days : 0;
}

LiveTotals liveTotals(SQLite::Database& db) {
    SQLite::Statement query(db, "SELECT COUNT(*) AS count, COALESCE(SUM(LENGTH(CAST(text AS BLOB)) "
                                "+ COALESCE(LENGTH(image), 0)), 0) AS bytes "
                                "FROM clips WHERE deleted = 0");
    query.executeStep();
    return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64()};
}

} // namespace lumo::rows
