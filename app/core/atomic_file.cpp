#include "app/core/atomic_file.h"

#include "app/core/errors.h"

#include <QFile>

#include <filesystem>
#include <system_error>
#if defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

bool syncToDisk(QFile& file) {
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString pending = path + QString::fromUtf16(kPendingSuffix);
    QFile file(pending);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw FileSystemError(u"无法写入文件："_s + file.errorString(), pending);
    }
    if (file.write(bytes) != bytes.size() || !file.flush() || !syncToDisk(file)) {
        throw FileSystemError(u"无法写入文件："_s + file.errorString(), pending);
    }
    file.close();
    // Unlike QFile::rename, std::filesystem::rename replaces an existing target.
    std::error_code error;
    std::filesystem::rename(pending.toStdU16String(), path.toStdU16String(), error);
    if (error) {
        throw FileSystemError(u"无法替换文件："_s + QString::fromStdString(error.message()), path);
    }
}

} // namespace lumo
