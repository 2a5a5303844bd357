#pragma once
// Small helpers shared by the store tests: run a task to its end, read single values with SQL,
// and digest a file.

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/store/clip_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <functional>
#include <string>

namespace lumo::test {

// The message of the lumo::Error the task ends with; empty when it succeeds. Other exceptions
// give their what() text, prefixed so that they never equal a user-facing message.
template <typename T> QString errorOf(Task<T> task) {
    try {
        lumo::waitFor(std::move(task));
    } catch (const Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return u"other: "_qs + QString::fromUtf8(error.what());
    }
    return {};
}

// The first column of the first row of sql, run inside the store's lock.
inline qint64 queryInt(ClipStore& store, std::string sql) {
    return lumo::waitFor(store.exclusive(
        [sql](SQLite::Database& db) -> qint64 { return db.execAndGet(sql).getInt64(); }));
}

inline QString queryText(ClipStore& store, std::string sql) {
    return lumo::waitFor(store.exclusive([sql](SQLite::Database& db) {
        return QString::fromStdString(db.execAndGet(sql).getString());
    }));
}

inline QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace lumo::test
