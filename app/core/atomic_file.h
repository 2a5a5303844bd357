#pragma once

#include <QByteArray>
#include <QString>

namespace lumo {

// Writes bytes to "<path>.pending", flushes them to disk and renames the file over path, so a
// reader sees the old content or the new one, never a half-written file. The file is readable
// by its owner only, whatever the umask. Throws FileSystemError.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Creates the directory with any missing parents and makes it accessible to its owner only
// (0700). Parents that already existed keep their modes. Throws FileSystemError.
void createPrivateDirectory(const QString& path);

// Makes an existing file readable and writable by its owner only (0600). Throws FileSystemError.
void restrictToOwner(const QString& path);

// The suffix of the temporary sibling that writeFileAtomically writes first.
inline constexpr char16_t kPendingSuffix[] = u".pending";

} // namespace lumo
