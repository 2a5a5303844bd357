#include "app/notepad/note_repository.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/store/clip_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr char kNoteColumns[] =
    "id, title, body, tags, pinned, deleted, created_at, updated_at, revision";

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString text(const SQLite::Column& column) {
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

Note readNote(const SQLite::Statement& row) {
    Note note;
    note.id = text(row.getColumn(0));
    note.title = text(row.getColumn(1));
    note.body = text(row.getColumn(2));
    note.tags = text(row.getColumn(3));
    note.pinned = row.getColumn(4).getInt() != 0;
    note.deleted = row.getColumn(5).getInt() != 0;
    note.createdAt = row.getColumn(6).getInt64();
    note.updatedAt = row.getColumn(7).getInt64();
    note.revision = row.getColumn(8).getInt64();
    return note;
}

// The row with this id; with liveOnly, only when it is not in the trash.
std::optional<Note> findNote(SQLite::Database& db, const QString& id, bool liveOnly) {
    std::string sql = std::string("SELECT ") + kNoteColumns + " FROM notes WHERE id = ?";
    if (liveOnly) {
        sql += " AND deleted = 0";
    }
    SQLite::Statement find(db, sql);
    find.bind(1, utf8(id));
    if (!find.executeStep()) {
        return std::nullopt;
    }
    return readNote(find);
}

void appendChange(SQLite::Database& db, const std::string& id, qint64 revision,
                  const char* operation, qint64 now) {
    SQLite::Statement insert(db, "INSERT INTO note_changes (note_id, revision, operation, "
                                 "created_at) VALUES (?, ?, ?, ?)");
    insert.bind(1, id);
    insert.bind(2, static_cast<int64_t>(revision));
    insert.bind(3, operation);
    insert.bind(4, static_cast<int64_t>(now));
    insert.exec();
}

QList<NoteRevision> readHistory(SQLite::Database& db, const QString& id) {
    SQLite::Statement select(db, "SELECT revision, saved_at, title, body, tags FROM note_revisions "
                                 "WHERE note_id = ? ORDER BY revision DESC LIMIT ?");
    select.bind(1, utf8(id));
    select.bind(2, NoteRepository::kKeptRevisions);
    QList<NoteRevision> history;
    while (select.executeStep()) {
        NoteRevision revision;
        revision.revision = select.getColumn(0).getInt64();
        revision.savedAt = select.getColumn(1).getInt64();
        revision.title = text(select.getColumn(2));
        revision.body = text(select.getColumn(3));
        revision.tags = text(select.getColumn(4));
        history.append(std::move(revision));
    }
    return history;
}

// The save of NoteRepository::saveNote, run on the store's worker. tags are normalised.
std::optional<Note> saveOnWorker(SQLite::Database& db, const std::optional<QString>& givenId,
                                 const QString& title, const QString& body, const QString& tags,
                                 bool pinned) {
    const std::string key = utf8(givenId ? *givenId : NoteRepository::newId());
    const QString id = QString::fromStdString(key);
    const qint64 now = Clock::nowMillis();

    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const std::optional<Note> current = findNote(db, id, true);
    if (givenId && !current) {
        throw FormatError(QString::fromUtf16(NoteRepository::kSaveDeleted));
    }
    if (current && current->title == title && current->body == body && current->tags == tags &&
        current->pinned == pinned) {
        return current; // nothing changed: no write, the transaction rolls back empty
    }
    const qint64 revision = current ? current->revision + 1 : 1;
    const std::string storedTitle = utf8(title);
    const std::string storedBody = utf8(body);
    const std::string storedTags = utf8(tags);

    SQLite::Statement upsert(db, "INSERT OR REPLACE INTO notes (id, title, body, tags, pinned, "
                                 "created_at, updated_at, revision, deleted) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)");
    upsert.bind(1, key);
    upsert.bindNoCopy(2, storedTitle);
    upsert.bindNoCopy(3, storedBody);
    upsert.bindNoCopy(4, storedTags);
    upsert.bind(5, pinned ? 1 : 0);
    upsert.bind(6, static_cast<int64_t>(current ? current->createdAt : now));
    upsert.bind(7, static_cast<int64_t>(now));
    upsert.bind(8, static_cast<int64_t>(revision));
    upsert.exec();

    SQLite::Statement keep(db, "INSERT INTO note_revisions (note_id, revision, title, body, tags, "
                               "saved_at) VALUES (?, ?, ?, ?, ?, ?)");
    keep.bind(1, key);
    keep.bind(2, static_cast<int64_t>(revision));
    keep.bindNoCopy(3, storedTitle);
    keep.bindNoCopy(4, storedBody);
    keep.bindNoCopy(5, storedTags);
    keep.bind(6, static_cast<int64_t>(now));
    keep.exec();

    appendChange(db, key, revision, "upsert", now);

    SQLite::Statement prune(db, "DELETE FROM note_revisions WHERE note_id = ? AND revision <= ?");
    prune.bind(1, key);
    prune.bind(2, static_cast<int64_t>(revision - NoteRepository::kKeptRevisions));
    prune.exec();
    transaction.commit();

    Note saved;
    saved.id = id;
    saved.title = title;
    saved.body = body;
    saved.tags = tags;
    saved.pinned = pinned;
    saved.createdAt = current ? current->createdAt : now;
    saved.updatedAt = now;
    saved.revision = revision;
    return saved;
}

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Checked before the store is asked, so that a refused save touches nothing.
void checkSize(const QString& title, const QString& body, const QString& tags) {
    const qsizetype bytes = title.toUtf8().size() + body.toUtf8().size() + tags.toUtf8().size();
    if (bytes > NoteRepository::kMaxNoteBytes) {
        throw FormatError(QString::fromUtf16(NoteRepository::kTooLarge));
    }
}

} // namespace

QString NoteRepository::normalizeTags(const QString& typed) {
    // Split by hand rather than with a QRegularExpression: a revision is restored on the store's
    // worker thread, and in the Windows build a thread that ran a QRegularExpression can crash as
    // it ends (the destructor of Qt's thread-local JIT stack runs after MinGW's emulated TLS has
    // already freed it).
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= typed.size(); ++i) {
        if (i == typed.size() || typed[i] == u',' || typed[i] == u'，') {
            pieces.append(typed.mid(start, i - start));
            start = i + 1;
        }
    }
    QStringList tags;
    QSet<QString> seen;
    for (const QString& piece : std::as_const(pieces)) {
        const QString tag = piece.trimmed();
        if (tag.isEmpty() || seen.contains(tag)) {
            continue;
        }
        seen.insert(tag);
        tags.append(tag);
        if (tags.size() == kMaxTags) {
            break;
        }
    }
    return tags.join(u", "_s);
}

QString NoteRepository::newId() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

Task<QList<Note>> NoteRepository::listNotes(QString query, bool deleted) {
    auto listing = m_store.exclusive([query, deleted](SQLite::Database& db) {
        std::string sql = std::string("SELECT ") + kNoteColumns + " FROM notes WHERE deleted = ?";
        // An empty query is found in every text; the condition would only cost time.
        if (!query.isEmpty()) {
            sql += " AND (instr(lower(title), lower(?2)) > 0 OR instr(lower(body), lower(?2)) > 0"
                   " OR instr(lower(tags), lower(?2)) > 0)";
        }
        sql += " ORDER BY pinned DESC, updated_at DESC LIMIT " + std::to_string(kMaxListed);
        SQLite::Statement select(db, sql);
        select.bind(1, deleted ? 1 : 0);
        if (!query.isEmpty()) {
            select.bind(2, utf8(query));
        }
        QList<Note> notes;
        while (select.executeStep()) {
            notes.append(readNote(select));
        }
        return notes;
    });
    co_return co_await listing;
}

Task<std::optional<Note>> NoteRepository::saveNote(std::optional<QString> id, QString title,
                                                   QString body, QString tags, bool pinned) {
    const QString normalized = normalizeTags(tags);
    checkSize(title, body, normalized);
    if (!id && blank(title) && blank(body)) {
        co_return std::nullopt;
    }
    auto saving = m_store.exclusive([id, title, body, normalized, pinned](SQLite::Database& db) {
        return saveOnWorker(db, id, title, body, normalized, pinned);
    });
    co_return co_await saving;
}

Task<std::optional<Note>> NoteRepository::loadNote(QString id) {
    auto loading =
        m_store.exclusive([id](SQLite::Database& db) { return findNote(db, id, false); });
    co_return co_await loading;
}

Task<QList<NoteRevision>> NoteRepository::noteHistory(QString id) {
    auto reading = m_store.exclusive([id](SQLite::Database& db) { return readHistory(db, id); });
    co_return co_await reading;
}

Task<> NoteRepository::deleteNote(QString id) {
    auto deleting = m_store.exclusive([id](SQLite::Database& db) {
        const qint64 now = Clock::nowMillis();
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        const std::optional<Note> note = findNote(db, id, true);
        if (!note) {
            return;
        }
        const std::string key = utf8(id);
        SQLite::Statement update(db, "UPDATE notes SET deleted = 1, revision = ?, updated_at = ? "
                                     "WHERE id = ?");
        update.bind(1, static_cast<int64_t>(note->revision + 1));
        update.bind(2, static_cast<int64_t>(now));
        update.bind(3, key);
        update.exec();
        appendChange(db, key, note->revision + 1, "delete", now);
        transaction.commit();
    });
    co_await deleting;
}

Task<Note> NoteRepository::restoreNote(QString id) {
    auto restoring = m_store.exclusive([id](SQLite::Database& db) {
        const qint64 now = Clock::nowMillis();
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        std::optional<Note> note = findNote(db, id, false);
        if (!note) {
            throw FormatError(QString::fromUtf16(kMissing));
        }
        if (note->deleted) {
            const std::string key = utf8(id);
            SQLite::Statement update(
                db, "UPDATE notes SET deleted = 0, revision = ?, updated_at = ? WHERE id = ?");
            update.bind(1, static_cast<int64_t>(note->revision + 1));
            update.bind(2, static_cast<int64_t>(now));
            update.bind(3, key);
            update.exec();
            appendChange(db, key, note->revision + 1, "upsert", now);
            transaction.commit();
            note->deleted = false;
            note->revision += 1;
            note->updatedAt = now;
        }
        return *note;
    });
    co_return co_await restoring;
}

Task<Note> NoteRepository::restoreNoteRevision(QString id, qint64 revision) {
    // One action of the worker: nothing can change the note between the checks and the save.
    auto restoring = m_store.exclusive([id, revision](SQLite::Database& db) {
        std::optional<NoteRevision> picked;
        for (NoteRevision& kept : readHistory(db, id)) {
            if (kept.revision == revision) {
                picked = std::move(kept);
                break;
            }
        }
        if (!picked) {
            throw FormatError(QString::fromUtf16(kRevisionGone));
        }
        const std::optional<Note> note = findNote(db, id, false);
        if (!note || note->deleted) {
            throw FormatError(QString::fromUtf16(kDeleted));
        }
        const QString tags = normalizeTags(picked->tags);
        checkSize(picked->title, picked->body, tags);
        return *saveOnWorker(db, id, picked->title, picked->body, tags, note->pinned);
    });
    co_return co_await restoring;
}

} // namespace lumo
