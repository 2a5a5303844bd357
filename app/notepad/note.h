#pragma once

#include <QString>
#include <QtGlobal>

namespace lumo {

// One row of the notes table.
struct Note {
    QString id; // 22 characters of URL-safe Base64
    QString title;
    QString body;
    QString tags; // normalised, entries separated by ", "
    bool pinned = false;
    bool deleted = false; // in the trash
    qint64 createdAt = 0; // ms since 1970, first save
    qint64 updatedAt = 0; // ms since 1970, last save, trash or restore
    qint64 revision = 0;

    bool operator==(const Note&) const = default;
};

// The content of a note as saved with one revision number.
struct NoteRevision {
    qint64 revision = 0;
    qint64 savedAt = 0;
    QString title;
    QString body;
    QString tags;

    bool operator==(const NoteRevision&) const = default;
};

// The trimmed title when it is not blank; else the first line of the trimmed body; else
// "无标题笔记".
QString displayTitle(const Note& note);

} // namespace lumo
