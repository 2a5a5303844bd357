#pragma once

#include <QString>

namespace lumo::test {

// The built host executable.
QString lumoExecutable();
// A file below the source tree.
QString sourcePath(const QString& relative);

} // namespace lumo::test
