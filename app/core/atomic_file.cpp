#include "app/core/atomic_file.h"

#include "app/core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyDirectory =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

bool makePrivateDirectories(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return true;
    }
    if (info.exists() || !makePrivateDirectories(info.absolutePath())) {
        return false;
    }
    return QDir().mkdir(path, kOwnerOnlyDirectory) || QFileInfo(path).isDir();
}

void createPrivateDirectory(const QString& path) {
    if (!makePrivateDirectories(path)) {
        throw FileSystemError(u"无法创建目录"_s, path);
    }
    if (!QFile::setPermissions(path, kOwnerOnlyDirectory)) {
        throw FileSystemError(u"无法设置目录权限"_s, path);
    }
}

void writePrivateFile(const QString& path, const QByteArray& bytes, const QString& failure) {
    QFile file(path);
    // NewOnly: never an existing file, nor one put there in the meantime.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly) ||
        !file.setPermissions(kOwnerOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        throw FileSystemError(failure, path);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemError(failure, path);
    }
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString pending = path + QString::fromUtf16(kPendingSuffix);
    QFile file(pending);
    // Created private, before a single byte of content is in it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly)) {
        throw FileSystemError(u"无法写入文件："_s + file.errorString(), pending);
    }
    if (!file.setPermissions(kOwnerOnly)) { // a pending file left behind may be older
        throw FileSystemError(u"无法设置文件权限"_s, pending);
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
