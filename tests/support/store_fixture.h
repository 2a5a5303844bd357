#pragma once
// The store fixture of the store, backup, usage and extension tests: a real database file in a
// temporary directory, a pinned clock, and single values read with SQL.

#include "app/core/async.h"
#include "app/store/clip_store.h"
#include "tests/support/clock_guard.h"
#include "tests/support/task_result.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace lumo::test {

inline constexpr qint64 kFixtureNow = 1'700'000'000'000;

class StoreFixture {
public:
    explicit StoreFixture(qint64 now = kFixtureNow)
        : clock(now) {}

    QString filePath(const QString& name) const { return dir.filePath(name); }
    QString databasePath() const { return filePath(QStringLiteral("tessaly.sqlite")); }

    // Opens (or creates) the database at name inside the temporary directory.
    std::unique_ptr<ClipStore> open(const QString& name = QStringLiteral("tessaly.sqlite")) const {
        const QString path = filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return lumo::waitFor(ClipStore::open(path));
    }

    QTemporaryDir dir;
    ClockGuard clock;
};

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

// The permission bits of a file, as an octal number such as 0600.
inline int fileMode(const QString& path) {
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    int mode = 0;
    mode |= p.testFlag(QFileDevice::ReadOwner) ? 0400 : 0;
    mode |= p.testFlag(QFileDevice::WriteOwner) ? 0200 : 0;
    mode |= p.testFlag(QFileDevice::ExeOwner) ? 0100 : 0;
    mode |= p.testFlag(QFileDevice::ReadGroup) ? 040 : 0;
    mode |= p.testFlag(QFileDevice::WriteGroup) ? 020 : 0;
    mode |= p.testFlag(QFileDevice::ExeGroup) ? 010 : 0;
    mode |= p.testFlag(QFileDevice::ReadOther) ? 04 : 0;
    mode |= p.testFlag(QFileDevice::WriteOther) ? 02 : 0;
    mode |= p.testFlag(QFileDevice::ExeOther) ? 01 : 0;
    return mode;
}

} // namespace lumo::test
