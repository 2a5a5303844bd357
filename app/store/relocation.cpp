#include "app/store/relocation.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/store/expiry.h"
#include "app/store/schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

QString normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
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
    if (!QDir().mkpath(m_targetDirectory)) {
        throw FileSystemError(u"无法创建目标目录"_s, m_targetDirectory);
    }
    if (QFileInfo::exists(m_targetPath)) {
        throw FileSystemError(u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s, m_targetPath);
    }
}

void Relocation::copyDatabase(SQLite::Database& current) {
    // prepareTarget found no file here, so whatever exists after this point is ours to remove.
    m_copyStarted = true;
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
    m_copy.reset();
    if (m_copyStarted) {
        for (const QString& suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
            QFile::remove(m_targetPath + suffix);
        }
    }
    if (m_pluginsCopied) {
        QDir(m_targetDirectory + u"/plugins"_s).removeRecursively();
    }
}

} // namespace lumo
