#pragma once

#include <QByteArray>
#include <QString>

namespace lumo {

// Writes bytes to "<path>.pending", flushes them to disk and renames the file over path, so a
// reader sees the old content or the new one, never a half-written file. The file is readable
// by its owner only, whatever the umask. Throws FileSystemError.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Creates path, which must not exist yet, readable by its owner only from the moment it exists
// (whatever the umask), and writes bytes into it: a file handed to another process, written once
// in a private directory before that process is told its name. Throws FileSystemError with
// failure and path; a file that existed already is left as it was.
void writePrivateFile(const QString& path, const QByteArray& bytes, const QString& failure);

// Creates the missing directories of path one by one, each accessible to its owner only (0700);
// directories that already exist keep their modes. False when one cannot be made.
bool makePrivateDirectories(const QString& path);

// Like makePrivateDirectories, and the directory itself is made 0700 even when it existed.
// Throws FileSystemError.
void createPrivateDirectory(const QString& path);

// The suffix of the temporary sibling that writeFileAtomically writes first.
inline constexpr char16_t kPendingSuffix[] = u".pending";

} // namespace lumo
