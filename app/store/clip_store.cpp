#include "app/store/clip_store.h"

#include "app/core/errors.h"
#include "app/store/schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

using namespace Qt::StringLiterals;

namespace lumo {

ClipStore::ClipStore(QString path)
    : m_path(std::move(path))
    , m_worker(u"ClipStore"_s) {}

ClipStore::~ClipStore() = default;

Task<std::unique_ptr<ClipStore>> ClipStore::open(QString path) {
    std::unique_ptr<ClipStore> store(new ClipStore(path));
    ClipStore* raw = store.get();
    co_await raw->m_worker.run([raw] {
        auto db = std::make_unique<SQLite::Database>(
            raw->m_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        schema::prepareConnection(*db);
        schema::createOrUpgrade(*db);
        raw->m_db = std::move(db);
    });
    co_return store;
}

SQLite::Database& ClipStore::connection() {
    if (!m_db) {
        throw StateError(u"数据库已关闭"_s);
    }
    return *m_db;
}

Task<std::optional<QString>> ClipStore::setting(QString key) {
    co_return co_await exclusive([key](SQLite::Database& db) -> std::optional<QString> {
        SQLite::Statement query(db, "SELECT value FROM settings WHERE key = ?");
        query.bind(1, key.toStdString());
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return QString::fromStdString(query.getColumn(0).getString());
    });
}

Task<> ClipStore::setSetting(QString key, QString value) {
    co_await exclusive([key, value](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
        insert.bind(1, key.toStdString());
        insert.bind(2, value.toStdString());
        insert.exec();
    });
}

Task<> ClipStore::close() {
    co_await m_worker.run([this] { m_db.reset(); });
}

} // namespace lumo
