#include "app/core/child_request.h"

#include "app/core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumo {
namespace {

// SQLite's file header: the first 16 bytes of every database file.
constexpr char kSqliteHeader[] = "SQLite format 3";
constexpr qint64 kSqliteHeaderBytes = sizeof(kSqliteHeader); // with its NUL
// A database has at least one page, and pages are 512 bytes or more.
constexpr qint64 kSmallestDatabase = 512;

bool isLink(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

} // namespace

void checkChildRequestFile(const QString& path, const ChildRequestFile& kind,
                           const QString& refusal) {
    // QFileInfo looks at the entry itself (lstat): a link is seen as a link, a FIFO or device
    // is neither a file nor a directory, and nothing is opened.
    const QFileInfo file(path);
    const QFileInfo directory(file.absolutePath());
    const QString temporary = QDir(QDir::tempPath()).canonicalPath();
    const bool placed = file.fileName() == kind.fileName &&
                        directory.fileName().startsWith(kind.directoryPrefix) &&
                        directory.isDir() && !isLink(directory) && !temporary.isEmpty() &&
                        QDir(directory.absolutePath()).canonicalPath() == temporary;
    if (!placed || isLink(file) || !file.isFile() || file.size() > kind.maxBytes) {
        throw FileSystemError(refusal, path);
    }
}

QByteArray readChildRequestFile(const QString& path, const ChildRequestFile& kind,
                                const QString& refusal, const QString& unreadable) {
    checkChildRequestFile(path, kind, refusal);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemError(unreadable, path);
    }
    QByteArray bytes = file.read(kind.maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemError(unreadable, path);
    }
    if (bytes.size() > kind.maxBytes) {
        throw FileSystemError(refusal, path);
    }
    return bytes;
}

void checkChildDatabase(const QString& path, const QString& refusal) {
    const QFileInfo info(path);
    // isFile follows a link to its target, which must be a regular file as well.
    if (!info.isFile() || info.size() < kSmallestDatabase) {
        throw FileSystemError(refusal, path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(kSqliteHeaderBytes) != QByteArray(kSqliteHeader, kSqliteHeaderBytes)) {
        throw FileSystemError(refusal, path);
    }
}

} // namespace lumo
