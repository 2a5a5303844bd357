#include "app/store/relocation.h"

#include "app/core/atomic_file.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/store/expiry.h"
#include "app/store/schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

QString normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The identity of the file at path (device and inode), or nothing when there is none.
std::optional<std::pair<quint64, quint64>> fileIdentity(const QString& path) {
#if defined(Q_OS_UNIX)
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return std::pair<quint64, quint64>(info.st_dev, info.st_ino);
#else
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return std::pair<quint64, quint64>(0, 0);
#endif
}

} // namespace

Relocation::Relocation(const QString& currentPath, const QString& targetDirectory)
    : m_currentPath(currentPath)
    , m_targetDirectory(normalised(targetDirectory))
    , m_targetPath(normalised(m_targetDirectory + u'/' + QString::fromUtf16(kDatabaseName))) {}

Relocation::~Relocation() = default;

bool Relocation::isSameFile() const {
    return m_currentPath != u":memory:"_s && normalised(m_currentPath) == m_targetPath;
}

void Relocation::prepareTarget() {
    if (!makePrivateDirectories(m_targetDirectory)) {
        throw FileSystemError(u"无法创建目标目录"_s, m_targetDirectory);
    }
    if (QFileInfo::exists(m_targetPath)) {
        throw FileSystemError(u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s, m_targetPath);
    }
}

void Relocation::copyDatabase(SQLite::Database& current) {
    // The copy goes into a file this move creates itself, exclusively and private; "VACUUM INTO"
    // accepts an empty file. Whatever else appears at the target is never ours to remove.
    schema::createPrivateFile(m_targetPath);
    m_createdFile = fileIdentity(m_targetPath);
    SQLite::Statement vacuum(current, "VACUUM INTO ?");
    vacuum.bind(1, m_targetPath.toStdString());
    vacuum.exec();
}

void Relocation::openAndCheckCopy() {
    m_copy = schema::openConnection(m_targetPath);
    expiry::purgeExpired(*m_copy, Clock::nowMillis());
    const std::string check = m_copy->execAndGet("PRAGMA quick_check").getString();
    if (check != "ok") {
        throw FormatError(u"迁移文件校验失败"_s);
    }
}

std::unique_ptr<SQLite::Database> Relocation::takeCopy() {
    return std::move(m_copy);
}

void Relocation::rollBack() {
    // Closing the copy's connection removes its journal; the file goes only while it is still
    // the one this move created.
    m_copy.reset();
    if (m_createdFile && fileIdentity(m_targetPath) == m_createdFile) {
        QFile::remove(m_targetPath);
    }
    if (m_pluginsCopied) {
        QDir(m_targetDirectory + u"/plugins"_s).removeRecursively();
    }
}

} // namespace lumo
