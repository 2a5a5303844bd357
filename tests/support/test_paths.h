#pragma once

#include <QString>

namespace lumo::test {

// The built host executable.
QString lumoExecutable();
// The helper that owns the X clipboard with given targets (clipboard_owner.cpp).
QString clipboardOwnerExecutable();
// A file below the source tree.
QString sourcePath(const QString& relative);

} // namespace lumo::test
