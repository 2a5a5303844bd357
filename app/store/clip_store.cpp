#include "app/store/clip_store.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/plugin_storage/plugin_storage.h"
#include "app/store/expiry.h"
#include "app/store/relocation.h"
#include "app/store/schema.h"
#include "app/store/text_kind.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kImageText = u"图片"_s;

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString columnText(const SQLite::Column& column) {
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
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

// Columns: id, kind, text, image, favorite, updated_at, last_used_at.
Clip clipFromRow(SQLite::Statement& row) {
    Clip clip;
    clip.id = columnText(row.getColumn(0));
    clip.kind = columnText(row.getColumn(1));
    clip.text = columnText(row.getColumn(2));
    clip.image = columnBytes(row.getColumn(3));
    clip.favorite = row.getColumn(4).getInt64() == 1;
    clip.updatedAt = row.getColumn(5).getInt64();
    clip.lastUsedAt = row.getColumn(6).isNull() ? 0 : row.getColumn(6).getInt64();
    return clip;
}

void appendChange(SQLite::Database& db, const std::string& id, const char* operation, qint64 now) {
    SQLite::Statement journal(
        db, "INSERT INTO changes (clip_id, operation, created_at) VALUES (?, ?, ?)");
    journal.bind(1, id);
    journal.bind(2, operation);
    journal.bind(3, static_cast<int64_t>(now));
    journal.exec();
}

std::optional<QString> readSetting(SQLite::Database& db, const char* key) {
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

} // namespace

ClipStore::ClipStore(QString path)
    : m_path(std::move(path))
    , m_worker(u"ClipStore"_s) {}

ClipStore::~ClipStore() = default;

Task<std::unique_ptr<ClipStore>> ClipStore::open(QString path) {
    std::unique_ptr<ClipStore> store(new ClipStore(path));
    ClipStore* raw = store.get();
    auto opening = raw->m_worker.run([raw] {
        auto db = schema::openConnection(raw->m_path);
        expiry::purgeExpired(*db, Clock::nowMillis());
        raw->m_db = std::move(db);
    });
    co_await opening;
    co_return store;
}

SQLite::Database& ClipStore::connection() {
    if (!m_db) {
        throw StateError(u"数据库已关闭"_s);
    }
    return *m_db;
}

bool ClipStore::isRetentionOption(int days) {
    return std::find(kRetentionOptions.begin(), kRetentionOptions.end(), days) !=
           kRetentionOptions.end();
}

// Every task below is stored in a variable before it is awaited: GCC 12 destroys the arguments of
// a coroutine called inside a co_await expression twice (its bug 99576).

Task<std::optional<QString>> ClipStore::setting(QString key) {
    auto pending = exclusive([key](SQLite::Database& db) -> std::optional<QString> {
        const std::string name = utf8(key);
        return readSetting(db, name.c_str());
    });
    co_return co_await pending;
}

Task<> ClipStore::setSetting(QString key, QString value) {
    auto pending =
        exclusive([key, value](SQLite::Database& db) { writeSetting(db, utf8(key), utf8(value)); });
    co_await pending;
}

Task<> ClipStore::close() {
    auto guard = co_await m_lock.lock();
    auto closing = m_worker.run([this] { m_db.reset(); });
    co_await closing;
}

QString ClipStore::fingerprint(const QString& kind, const QByteArray& content) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kind.toUtf8());
    hash.addData(QByteArrayView(":"));
    hash.addData(content);
    return QString::fromLatin1(hash.result().toHex());
}

Task<QString> ClipStore::save(std::optional<QByteArray> image, std::optional<QString> text) {
    auto pending = exclusive([image = std::move(image),
                              text = std::move(text)](SQLite::Database& db) {
        // Hashing a large image happens here, on the worker, not on the caller's thread.
        const QString kind = image ? u"image"_s : textKind(text.value_or(QString()));
        const QString id = fingerprint(kind, image ? *image : text.value_or(QString()).toUtf8());
        const std::string storedText = utf8(text.value_or(kImageText));
        const std::string key = utf8(id);
        const qint64 now = Clock::nowMillis();

        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement find(db, "SELECT 1 FROM clips WHERE id = ?");
        find.bind(1, key);
        const bool exists = find.executeStep();
        find.reset();
        if (!exists) {
            SQLite::Statement insert(
                db, "INSERT INTO clips (id, kind, text, image, updated_at) VALUES (?, ?, ?, ?, ?)");
            insert.bind(1, key);
            insert.bind(2, utf8(kind));
            insert.bind(3, storedText);
            bindBytes(insert, 4, image);
            insert.bind(5, static_cast<int64_t>(now));
            insert.exec();
        } else {
            SQLite::Statement update(db, "UPDATE clips SET deleted = 0, text = ?, image = ?, "
                                         "updated_at = ?, revision = revision + 1 WHERE id = ?");
            update.bind(1, storedText);
            bindBytes(update, 2, image);
            update.bind(3, static_cast<int64_t>(now));
            update.bind(4, key);
            update.exec();
        }
        appendChange(db, key, "upsert", now);
        transaction.commit();
        return id;
    });
    co_return co_await pending;
}

Task<QList<Clip>> ClipStore::list(bool favorites, QString query) {
    auto pending = exclusive([favorites, query](SQLite::Database& db) {
        SQLite::Statement select(
            db,
            "SELECT id, kind, text, NULL, favorite, updated_at, last_used_at FROM clips "
            "WHERE deleted = 0 AND (? = 0 OR favorite = 1) AND instr(lower(text), lower(?)) > 0 "
            "ORDER BY MAX(updated_at, last_used_at) DESC LIMIT ?");
        select.bind(1, favorites ? 1 : 0);
        select.bind(2, utf8(query));
        select.bind(3, kListLimit);
        QList<Clip> clips;
        while (select.executeStep()) {
            clips.append(clipFromRow(select));
        }
        return clips;
    });
    co_return co_await pending;
}

Task<std::optional<Clip>> ClipStore::load(QString id) {
    auto pending = exclusive([id](SQLite::Database& db) -> std::optional<Clip> {
        SQLite::Statement select(
            db, "SELECT id, kind, text, image, favorite, updated_at, last_used_at FROM clips "
                "WHERE id = ? AND deleted = 0");
        select.bind(1, utf8(id));
        if (!select.executeStep()) {
            return std::nullopt;
        }
        return clipFromRow(select);
    });
    co_return co_await pending;
}

Task<std::optional<QByteArray>> ClipStore::imageBytes(QString id) {
    auto pending = exclusive([id](SQLite::Database& db) -> std::optional<QByteArray> {
        SQLite::Statement select(db, "SELECT image FROM clips WHERE id = ? AND deleted = 0");
        select.bind(1, utf8(id));
        if (!select.executeStep()) {
            return std::nullopt;
        }
        return columnBytes(select.getColumn(0));
    });
    co_return co_await pending;
}

Task<> ClipStore::touch(QString id) {
    auto pending = exclusive([id](SQLite::Database& db) {
        const std::string key = utf8(id);
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        qint64 latest = 0;
        {
            SQLite::Statement query(db, "SELECT MAX(MAX(updated_at, last_used_at)) AS latest "
                                        "FROM clips WHERE deleted = 0");
            if (query.executeStep() && !query.getColumn(0).isNull()) {
                latest = query.getColumn(0).getInt64();
            }
        }
        const qint64 now = Clock::nowMillis();
        // Strictly after everything else, also when the clock stands still or went back.
        const qint64 used = latest < now ? now : latest + 1;
        SQLite::Statement update(db, "UPDATE clips SET last_used_at = ?, revision = revision + 1 "
                                     "WHERE id = ? AND deleted = 0");
        update.bind(1, static_cast<int64_t>(used));
        update.bind(2, key);
        if (update.exec() == 0) {
            throw FormatError(u"记录已过期或被删除"_s); // the transaction rolls back
        }
        appendChange(db, key, "upsert", now);
        transaction.commit();
    });
    co_await pending;
}

Task<> ClipStore::modify(QString id, bool remove, std::optional<bool> favorite) {
    auto pending = exclusive([id, remove, favorite](SQLite::Database& db) {
        const std::string key = utf8(id);
        const qint64 now = Clock::nowMillis();
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (favorite) {
            SQLite::Statement update(
                db, "UPDATE clips SET favorite = ?, revision = revision + 1 WHERE id = ?");
            update.bind(1, *favorite ? 1 : 0);
            update.bind(2, key);
            update.exec();
        } else {
            SQLite::Statement update(
                db, "UPDATE clips SET deleted = ?, revision = revision + 1 WHERE id = ?");
            update.bind(1, remove ? 1 : 0);
            update.bind(2, key);
            update.exec();
        }
        if (remove) {
            SQLite::Statement wipe(db, "UPDATE clips SET text = '', image = NULL WHERE id = ?");
            wipe.bind(1, key);
            wipe.exec();
        }
        appendChange(db, key, remove ? "delete" : "upsert", now);
        transaction.commit();
    });
    co_await pending;
}

Task<bool> ClipStore::paused() {
    auto pending =
        exclusive([](SQLite::Database& db) { return readSetting(db, "paused") == u"true"_s; });
    co_return co_await pending;
}

Task<> ClipStore::setPaused(bool value) {
    auto pending = exclusive(
        [value](SQLite::Database& db) { writeSetting(db, "paused", value ? "true" : "false"); });
    co_await pending;
}

Task<int> ClipStore::retentionDays() {
    auto pending = exclusive([](SQLite::Database& db) { return expiry::storedRetentionDays(db); });
    co_return co_await pending;
}

Task<int> ClipStore::setRetentionDays(int days) {
    if (!isRetentionOption(days)) {
        throw FormatError(u"请选择有效的保存期限"_s);
    }
    auto pending = exclusive([days](SQLite::Database& db) {
        writeSetting(db, "retentionDays", std::to_string(days));
        return expiry::purgeExpired(db, Clock::nowMillis());
    });
    co_return co_await pending;
}

Task<int> ClipStore::purgeExpired() {
    auto pending = exclusive(
        [](SQLite::Database& db) { return expiry::purgeExpired(db, Clock::nowMillis()); });
    co_return co_await pending;
}

Task<ClipboardUsage> ClipStore::usage() {
    auto pending =
        exclusive([this](SQLite::Database& db) { return storage::clipUsage(db, m_path); });
    co_return co_await pending;
}

Task<ClearPreview> ClipStore::previewClear(int days, bool includeFavorites) {
    auto pending = exclusive([this, days, includeFavorites](SQLite::Database& db) {
        return storage::previewClear(db, m_path, days, includeFavorites);
    });
    co_return co_await pending;
}

Task<ClearResult> ClipStore::clearPreview(ClearPreview preview) {
    auto pending = exclusive([this, preview = std::move(preview)](SQLite::Database& db) {
        return storage::clearPreview(db, m_path, preview);
    });
    co_return co_await pending;
}

Task<> ClipStore::relocate(QString targetDirectory, SavedCallback onSaved) {
    // The lock is held across every step, including the awaited callbacks, so nothing else of
    // this process touches the database while it moves.
    auto guard = co_await m_lock.lock();
    Relocation relocation(m_path, targetDirectory);
    if (relocation.isSameFile()) {
        co_return;
    }
    relocation.prepareTarget();
    std::exception_ptr failure;
    try {
        if (m_path != u":memory:"_s) {
            const PluginStorage plugins(QFileInfo(m_path).absolutePath());
            auto copyingPlugins = plugins.copyPluginsTo(relocation.targetDirectory());
            const bool copied = co_await copyingPlugins;
            relocation.setPluginsCopied(copied);
        }
        auto copying = m_worker.run([this, &relocation] {
            relocation.copyDatabase(connection());
            relocation.openAndCheckCopy();
        });
        co_await copying;
        if (onSaved) {
            auto saving = onSaved(relocation.targetPath());
            co_await saving;
        }
        auto switching = m_worker.run([this, &relocation] { m_db = relocation.takeCopy(); });
        co_await switching;
        m_path = relocation.targetPath();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto rollingBack = m_worker.run([&relocation] { relocation.rollBack(); });
        co_await rollingBack;
        std::rethrow_exception(failure);
    }
}

} // namespace lumo
