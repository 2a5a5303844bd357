#include "tests/support/test_paths.h"

#include <QDir>

using namespace Qt::StringLiterals;

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace lumo::test {
namespace {

// The build tree's paths are the build machine's. A Windows build's tests run under Wine, where
// that machine's root is drive Z: (a path without a drive would name the current drive's).
QString buildMachinePath(const QString& path) {
#if defined(Q_OS_WIN)
    if (path.startsWith(u'/')) {
        return u"Z:"_s + path;
    }
#endif
    return path;
}

} // namespace

QString lumoExecutable() {
    return buildMachinePath(QString::fromUtf8(LUMO_EXECUTABLE));
}

QString clipboardOwnerExecutable() {
    return buildMachinePath(QString::fromUtf8(LUMO_CLIPBOARD_OWNER));
}

QString sourcePath(const QString& relative) {
    return QDir(buildMachinePath(qEnvironmentVariable("LUMO_SOURCE_DIR"))).filePath(relative);
}

void setTemporaryFolder(const QString& path) {
    const QByteArray native = QDir::toNativeSeparators(path).toUtf8();
    qputenv("TMPDIR", native);
#if defined(Q_OS_WIN)
    qputenv("TMP", native);
    qputenv("TEMP", native);
#endif
}

bool underWine() {
#if defined(Q_OS_WIN)
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

} // namespace lumo::test
