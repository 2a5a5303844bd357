#include "app/store/backup.h"

#include "app/core/atomic_file.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/store/backup_reader.h"
#include "app/store/clip_rows.h"
#include "app/store/clip_store.h"
#include "app/store/expiry.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

using rows::columnString;

Json readClips(SQLite::Database& db) {
    Json clips = Json::array();
    SQLite::Statement query(db, "SELECT kind, text, image, favorite, updated_at, last_used_at "
                                "FROM clips WHERE deleted = 0 ORDER BY updated_at ASC");
    while (query.executeStep()) {
        Json clip = Json::object();
        clip["kind"] = columnString(query.getColumn(0));
        clip["text"] = columnString(query.getColumn(1));
        const SQLite::Column image = query.getColumn(2);
        if (image.isNull()) {
            clip["image"] = nullptr;
        } else {
            clip["image"] = QByteArray(static_cast<const char*>(image.getBlob()), image.getBytes())
                                .toBase64()
                                .toStdString();
        }
        clip["favorite"] = query.getColumn(3).getInt64() == 1;
        clip["updatedAt"] = query.getColumn(4).getInt64();
        clip["lastUsedAt"] = query.getColumn(5).getInt64();
        clips.push_back(std::move(clip));
    }
    return clips;
}

Json readNotes(SQLite::Database& db) {
    Json notes = Json::array();
    SQLite::Statement query(db, "SELECT id, title, body, tags, pinned, created_at, updated_at, "
                                "revision FROM notes WHERE deleted = 0 ORDER BY updated_at ASC");
    SQLite::Statement history(db, "SELECT revision, title, body, tags, saved_at FROM "
                                  "note_revisions WHERE note_id = ? ORDER BY revision ASC");
    while (query.executeStep()) {
        Json note = Json::object();
        const std::string id = columnString(query.getColumn(0));
        note["id"] = id;
        note["title"] = columnString(query.getColumn(1));
        note["body"] = columnString(query.getColumn(2));
        note["tags"] = columnString(query.getColumn(3));
        note["pinned"] = query.getColumn(4).getInt64() == 1;
        note["createdAt"] = query.getColumn(5).getInt64();
        note["updatedAt"] = query.getColumn(6).getInt64();
        note["revision"] = query.getColumn(7).getInt64();
        Json revisions = Json::array();
        history.bind(1, id);
        while (history.executeStep()) {
            Json revision = Json::object();
            revision["revision"] = history.getColumn(0).getInt64();
            revision["title"] = columnString(history.getColumn(1));
            revision["body"] = columnString(history.getColumn(2));
            revision["tags"] = columnString(history.getColumn(3));
            revision["savedAt"] = history.getColumn(4).getInt64();
            revisions.push_back(std::move(revision));
        }
        history.reset();
        note["history"] = std::move(revisions);
        notes.push_back(std::move(note));
    }
    return notes;
}

// Progress is reported after every this many merged items.
constexpr int kProgressStep = 500;

void mergeClip(SQLite::Database& db, const BackupContent::Clip& clip, qint64 now) {
    bool favorite = clip.favorite;
    qint64 updatedAt = clip.updatedAt;
    qint64 lastUsedAt = clip.lastUsedAt;
    qint64 revision = 1;
    {
        SQLite::Statement stored(
            db, "SELECT favorite, updated_at, last_used_at, revision FROM clips WHERE id = ?");
        stored.bind(1, clip.id);
        if (stored.executeStep()) {
            favorite = favorite || stored.getColumn(0).getInt64() == 1;
            updatedAt = std::max<qint64>(updatedAt, stored.getColumn(1).getInt64());
            lastUsedAt = std::max<qint64>(lastUsedAt, stored.getColumn(2).getInt64());
            revision = stored.getColumn(3).getInt64() + 1;
        }
    }
    SQLite::Statement write(db, "INSERT OR REPLACE INTO clips (id, kind, text, image, favorite, "
                                "updated_at, revision, deleted, last_used_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)");
    write.bind(1, clip.id);
    write.bind(2, clip.kind);
    write.bind(3, clip.text);
    rows::bindBytes(write, 4, clip.image);
    write.bind(5, favorite ? 1 : 0);
    write.bind(6, static_cast<int64_t>(updatedAt));
    write.bind(7, static_cast<int64_t>(revision));
    write.bind(8, static_cast<int64_t>(lastUsedAt));
    write.exec();
    rows::appendChange(db, clip.id, "upsert", now);
}

void mergeNote(SQLite::Database& db, const BackupContent::Note& note, qint64 now) {
    bool newer = true;
    {
        SQLite::Statement stored(db, "SELECT updated_at FROM notes WHERE id = ?");
        stored.bind(1, note.id);
        if (stored.executeStep()) {
            newer = stored.getColumn(0).getInt64() < note.updatedAt;
        }
    }
    if (newer) {
        SQLite::Statement write(db, "INSERT OR REPLACE INTO notes (id, title, body, tags, pinned, "
                                    "created_at, updated_at, revision, deleted) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)");
        write.bind(1, note.id);
        write.bind(2, note.title);
        write.bind(3, note.body);
        write.bind(4, note.tags);
        write.bind(5, note.pinned ? 1 : 0);
        write.bind(6, static_cast<int64_t>(note.createdAt));
        write.bind(7, static_cast<int64_t>(note.updatedAt));
        write.bind(8, static_cast<int64_t>(note.revision));
        write.exec();
        SQLite::Statement journal(db, "INSERT INTO note_changes (note_id, revision, operation, "
                                      "created_at) VALUES (?, ?, 'upsert', ?)");
        journal.bind(1, note.id);
        journal.bind(2, static_cast<int64_t>(note.revision));
        journal.bind(3, static_cast<int64_t>(now));
        journal.exec();
    }
    SQLite::Statement history(db, "INSERT OR IGNORE INTO note_revisions (note_id, revision, "
                                  "title, body, tags, saved_at) VALUES (?, ?, ?, ?, ?, ?)");
    for (const BackupContent::Revision& revision : note.history) {
        history.bind(1, note.id);
        history.bind(2, static_cast<int64_t>(revision.revision));
        history.bind(3, revision.title);
        history.bind(4, revision.body);
        history.bind(5, revision.tags);
        history.bind(6, static_cast<int64_t>(revision.savedAt));
        history.exec();
        history.reset();
    }
}

} // namespace

Task<QByteArray> exportBackup(ClipStore& store) {
    // Only the handle is used after an await: the store may be gone by then.
    const StoreHandle handle = store.handle();
    auto purging = handle.exclusive(
        [](SQLite::Database& db) { return expiry::purgeExpired(db, Clock::nowMillis()); });
    co_await purging;
    auto pending = handle.exclusive([](SQLite::Database& db) {
        if (rows::liveTotals(db).bytes > backup::kMaxRawBytes) {
            throw FormatError(u"备份原始内容暂限 128 MB"_s);
        }
        Json document = Json::object();
        document["app"] = "lumoC";
        document["version"] = 2;
        document["exportedAt"] = QDateTime::fromMSecsSinceEpoch(Clock::nowMillis(), Qt::UTC)
                                     .toString(Qt::ISODateWithMs)
                                     .toStdString();
        document["clips"] = readClips(db);
        document["notes"] = readNotes(db);
        QByteArray bytes = dumpJson(document);
        if (bytes.size() > backup::kMaxFileBytes) {
            throw FormatError(u"备份文件超过 256 MB"_s);
        }
        return bytes;
    });
    co_return co_await pending;
}

Task<int> importBackup(ClipStore& store, QByteArray bytes, ImportProgress progress) {
    const StoreHandle handle = store.handle();
    // Checking decodes and hashes up to 256 MB, so it runs on a thread of its own, before the
    // store's lock is taken; nothing is written unless every check passed.
    WorkerThread checker(u"BackupCheck"_s);
    auto check = [bytes = std::move(bytes)] { return backup::read(bytes); };
    auto checking = checker.run(std::move(check));
    BackupContent checked = co_await checking;
    auto content = std::make_shared<const BackupContent>(std::move(checked));
    // The merge runs on the store's thread; its progress is handed to this one.
    QObject* caller = threadContext();
    auto pending = handle.exclusive([content, caller, progress](SQLite::Database& db) {
        const qint64 now = Clock::nowMillis();
        const int total = static_cast<int>(content->clips.size() + content->notes.size());
        int merged = 0;
        const auto step = [&] {
            ++merged;
            if (progress && (merged % kProgressStep == 0 || merged == total)) {
                postTo(caller, [progress, merged, total] { progress(merged, total); });
            }
        };
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const BackupContent::Clip& clip : content->clips) {
            mergeClip(db, clip, now);
            step();
        }
        for (const BackupContent::Note& note : content->notes) {
            mergeNote(db, note, now);
            step();
        }
        transaction.commit();
        return static_cast<int>(content->clips.size() + content->notes.size());
    });
    co_return co_await pending;
}

} // namespace lumo
