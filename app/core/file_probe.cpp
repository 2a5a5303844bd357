#include "app/core/file_probe.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace lumo {
namespace {

#if defined(Q_OS_UNIX)
FileProbe::Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileProbe::Kind::Regular;
    }
    return S_ISDIR(mode) ? FileProbe::Kind::Directory : FileProbe::Kind::Other;
}

FileProbe probe(const QString& path, qint64 headBytes) {
    FileProbe result;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        struct stat link {};
        if (::lstat(name.constData(), &link) == 0) {
            result.kind = FileProbe::Kind::DanglingLink;
        }
        return result;
    }
    result.kind = kindOf(info.st_mode);
    if (result.kind != FileProbe::Kind::Regular) {
        return result;
    }
    result.size = info.st_size;
    if (headBytes <= 0) {
        return result;
    }
    // Non-blocking, in case a FIFO took the file's place since the look above; what was opened
    // is looked at again before a byte is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return result;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        ::close(fd);
        return result;
    }
    result.kind = kindOf(opened.st_mode);
    if (result.kind != FileProbe::Kind::Regular) {
        result.size = 0;
        ::close(fd);
        return result;
    }
    result.size = opened.st_size;
    result.head.resize(qsizetype(std::min<qint64>(headBytes, opened.st_size)));
    qsizetype filled = 0;
    while (filled < result.head.size()) {
        const ssize_t read = ::read(fd, result.head.data() + filled, result.head.size() - filled);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        filled += read;
    }
    result.head.truncate(filled);
    ::close(fd);
    return result;
}
#else
FileProbe probe(const QString& path, qint64 headBytes) {
    FileProbe result;
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isSymLink()) {
            result.kind = FileProbe::Kind::DanglingLink;
        }
        return result;
    }
    if (info.isDir()) {
        result.kind = FileProbe::Kind::Directory;
        return result;
    }
    if (!info.isFile()) {
        result.kind = FileProbe::Kind::Other;
        return result;
    }
    result.kind = FileProbe::Kind::Regular;
    result.size = info.size();
    if (headBytes > 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            result.head = file.read(headBytes);
        }
    }
    return result;
}
#endif

} // namespace

FileProbe probeFile(const QString& path, qint64 headBytes) {
    return probe(path, headBytes);
}

} // namespace lumo
