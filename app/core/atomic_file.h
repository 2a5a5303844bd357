#pragma once

#include <QByteArray>
#include <QString>

namespace lumo {

// Writes bytes to "<path>.pending", flushes them to disk and renames the file over path, so a
// reader sees the old content or the new one, never a half-written file. Throws FileSystemError.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// The suffix of the temporary sibling that writeFileAtomically writes first.
inline constexpr char16_t kPendingSuffix[] = u".pending";

} // namespace lumo
