#pragma once

#include "app/core/async.h"
#include "app/notepad/note.h"

#include <QList>
#include <QString>

#include <optional>

namespace lumo {

class ClipStore;

// The note operations on the store's notes, note_revisions and note_changes tables. Each runs as
// one action of the store's worker; those that write do so in one transaction, so a refused or
// failed operation leaves the tables as they were.
class NoteRepository {
public:
    static constexpr int kMaxListed = 500;
    static constexpr int kMaxTags = 20;
    static constexpr qsizetype kMaxNoteBytes = 1'048'576;
    static constexpr int kKeptRevisions = 50;

    static constexpr char16_t kTooLarge[] = u"单篇笔记暂限 1 MB";
    static constexpr char16_t kSaveDeleted[] = u"笔记已删除，请新建后再保存";
    static constexpr char16_t kMissing[] = u"笔记不存在";
    static constexpr char16_t kRevisionGone[] = u"此历史版本已不存在";
    static constexpr char16_t kDeleted[] = u"笔记已删除";

    explicit NoteRepository(ClipStore& store)
        : m_store(store) {}

    // Notes in the trash (deleted) or not, whose title, body or tags contain query with ASCII
    // letters folded; pinned first, then the most recently changed; at most 500.
    Task<QList<Note>> listNotes(QString query, bool deleted);
    // Saves a new note (no id) or a change of a stored one, with a new revision. Nothing when a
    // new note is blank; the stored note unchanged when nothing differs.
    Task<std::optional<Note>> saveNote(std::optional<QString> id, QString title, QString body,
                                       QString tags, bool pinned);
    // Also a note in the trash.
    Task<std::optional<Note>> loadNote(QString id);
    // Newest first, at most 50.
    Task<QList<NoteRevision>> noteHistory(QString id);
    // Moves the note to the trash; a missing or trashed note is left alone.
    Task<> deleteNote(QString id);
    // Takes the note out of the trash.
    Task<Note> restoreNote(QString id);
    // Saves the content of an older revision as the newest one.
    Task<Note> restoreNoteRevision(QString id, qint64 revision);

    // Split at "," and "，", trimmed, blanks and repeats dropped, the first 20 joined by ", ".
    static QString normalizeTags(const QString& typed);
    // 16 random bytes of the system's secure source in URL-safe Base64 without padding.
    static QString newId();

private:
    ClipStore& m_store;
};

} // namespace lumo
