#pragma once
// The files the main process leaves for a child window: "request.json" (and, for a pinned image,
// "image.png") in a directory of its own, made for the purpose in the system's temporary
// directory. A child is started with such a path on its command line, so the path is outside
// input: a child reads and deletes a file only when it is one of these, and refuses anything
// else without opening it.

#include <QByteArray>
#include <QString>

namespace lumo {

struct ChildRequestFile {
    QString directoryPrefix; // the name of the request's directory starts with this
    QString fileName;        // the file's own name in it
    qint64 maxBytes = 0;     // larger files are refused unread
};

// Checks, without opening it, that path names a regular file (no link, FIFO, socket or device)
// called kind.fileName, of at most kind.maxBytes bytes, directly inside a real directory (no link)
// whose name starts with kind.directoryPrefix and which lies directly in the system's temporary
// directory. Throws FileSystemError(refusal, path) otherwise; nothing is touched then.
void checkChildRequestFile(const QString& path, const ChildRequestFile& kind,
                           const QString& refusal);

// checkChildRequestFile, then reads the file, never more than kind.maxBytes + 1 bytes. Throws
// FileSystemError(refusal, path) when the check fails or the file grew beyond the limit, and
// FileSystemError(unreadable, path) when it cannot be read. Deletes nothing.
QByteArray readChildRequestFile(const QString& path, const ChildRequestFile& kind,
                                const QString& refusal, const QString& unreadable);

// The database a child is told to open must already be one: an existing regular file that begins
// with SQLite's header. An empty file, a directory, a FIFO or any other file is refused with
// FileSystemError(refusal, path) before SQLite could turn it into a new database.
void checkChildDatabase(const QString& path, const QString& refusal);

} // namespace lumo
