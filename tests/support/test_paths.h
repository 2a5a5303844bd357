#pragma once

#include <QString>

namespace lumo::test {

// The built host executable.
QString lumoExecutable();
// The helper that owns the X clipboard with given targets (clipboard_owner.cpp).
QString clipboardOwnerExecutable();
// A file below the source tree.
QString sourcePath(const QString& relative);

// Makes QDir::tempPath() answer this folder, in this process and the children it starts (TMPDIR;
// on Windows TMP and TEMP).
void setTemporaryFolder(const QString& path);

// True when the tests run as Windows programs under Wine, which lacks some of what Windows does
// (each test that asks says what).
bool underWine();

} // namespace lumo::test
