#include "tests/support/test_paths.h"

#include <QDir>

namespace lumo::test {

QString lumoExecutable() {
    return QString::fromUtf8(LUMO_EXECUTABLE);
}

QString clipboardOwnerExecutable() {
    return QString::fromUtf8(LUMO_CLIPBOARD_OWNER);
}

QString sourcePath(const QString& relative) {
    return QDir(qEnvironmentVariable("LUMO_SOURCE_DIR")).filePath(relative);
}

} // namespace lumo::test
