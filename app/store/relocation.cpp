#include "app/store/relocation.h"

#include "app/core/atomic_file.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/file_probe.h"
#include "app/core/json.h"
#include "app/store/expiry.h"
#include "app/store/schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kTargetTaken = u"目标目录已有数据库，请选择其他目录，避免覆盖数据"_s;

// A note is one absolute path; anything much longer is not one of ours.
constexpr qint64 kMaxNoteBytes = 16 * 1024;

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
#elif defined(Q_OS_WIN)
    // The volume and the file's index on it.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    return std::pair<quint64, quint64>(info.dwVolumeSerialNumber,
                                       (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
#else
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return std::pair<quint64, quint64>(0, 0);
#endif
}

// Removes path and SQLite's side files of it, each only where it is a regular file. True when
// none of them is left.
bool removeWithSideFiles(const QString& path) {
    bool removed = true;
    for (const QString& suffix : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        const QString file = path + suffix;
        if (probeFile(file).kind == FileProbe::Kind::Regular && !QFile::remove(file)) {
            removed = false;
        }
    }
    return removed;
}

QString noteOf(const QString& databasePath) {
    return databasePath + QString::fromUtf16(Relocation::kNoteSuffix);
}

} // namespace

Relocation::Relocation(const QString& currentPath, const QString& targetDirectory)
    : m_currentPath(currentPath)
    , m_targetDirectory(normalised(targetDirectory))
    , m_targetPath(normalised(m_targetDirectory + u'/' + QString::fromUtf16(kDatabaseName)))
    , m_partialPath(normalised(m_targetDirectory + u'/' + QString::fromUtf16(kPartialName))) {}

Relocation::~Relocation() = default;

bool Relocation::isSameFile() const {
    return m_currentPath != u":memory:"_s && normalised(m_currentPath) == m_targetPath;
}

void Relocation::prepareTarget() {
    if (!makePrivateDirectories(m_targetDirectory)) {
        throw FileSystemError(u"无法创建目标目录"_s, m_targetDirectory);
    }
    // What an earlier move that was cut off left, in this folder or another, goes first.
    clearLeftover(m_currentPath);
    // The name is Lumo's own: what lies there is the copy of a move that was cut off.
    if (!removeWithSideFiles(m_partialPath)) {
        throw FileSystemError(u"无法清除上次未完成的迁移文件"_s, m_partialPath);
    }
    if (probeFile(m_targetPath).kind != FileProbe::Kind::Missing) {
        throw FileSystemError(kTargetTaken, m_targetPath);
    }
    if (m_currentPath == u":memory:"_s) {
        return;
    }
    // Written before anything is copied, so that a start after a crash finds what the move made:
    // the partial copy, and the plug-in files when there were none in the folder before.
    Json note = Json::object();
    note["partial"] = toStd(m_partialPath);
    const QString plugins = m_targetDirectory + u"/plugins"_s;
    if (probeFile(plugins).kind == FileProbe::Kind::Missing) {
        note["plugins"] = toStd(plugins);
    }
    writeFileAtomically(noteOf(m_currentPath), dumpJson(note));
    m_noteWritten = true;
}

void Relocation::copyDatabase(SQLite::Database& current) {
    // The copy goes into a file this move creates itself, exclusively and private; "VACUUM INTO"
    // accepts an empty file.
    schema::createPrivateFile(m_partialPath);
    m_createdFile = fileIdentity(m_partialPath);
    SQLite::Statement vacuum(current, "VACUUM INTO ?");
    vacuum.bind(1, m_partialPath.toStdString());
    vacuum.exec();
}

void Relocation::openAndCheckCopy() {
    {
        const auto copy = schema::openConnection(m_partialPath, schema::Opening::ExistingOnly);
        expiry::purgeExpired(*copy, Clock::nowMillis());
        const std::string check = copy->execAndGet("PRAGMA quick_check").getString();
        if (check != "ok") {
            throw FormatError(u"迁移文件校验失败"_s);
        }
    } // closed, and its journal gone, before the file changes its name
    // QFile::rename never replaces an existing file: whatever appeared at the target meanwhile
    // stays as it is.
    if (!QFile::rename(m_partialPath, m_targetPath)) {
        throw FileSystemError(
            QFileInfo::exists(m_targetPath) ? kTargetTaken : u"无法移动数据库文件"_s, m_targetPath);
    }
    m_copy = schema::openConnection(m_targetPath, schema::Opening::ExistingOnly);
}

std::unique_ptr<SQLite::Database> Relocation::takeCopy() {
    return std::move(m_copy);
}

void Relocation::finish() {
    if (m_noteWritten) {
        QFile::remove(noteOf(m_currentPath));
        m_noteWritten = false;
    }
}

void Relocation::rollBack() {
    // Closing the copy's connection removes its journal; the file goes only while it is still
    // the one this move created.
    m_copy.reset();
    if (m_createdFile) {
        if (fileIdentity(m_partialPath) == m_createdFile) {
            removeWithSideFiles(m_partialPath);
        }
        if (fileIdentity(m_targetPath) == m_createdFile) {
            removeWithSideFiles(m_targetPath);
        }
    }
    if (m_pluginsCopied) {
        QDir(m_targetDirectory + u"/plugins"_s).removeRecursively();
    }
    finish();
}

void Relocation::clearLeftover(const QString& databasePath) {
    if (databasePath == u":memory:"_s) {
        return;
    }
    const QString note = noteOf(databasePath);
    const FileProbe probe = probeFile(note, kMaxNoteBytes + 1);
    if (probe.kind != FileProbe::Kind::Regular) {
        return;
    }
    const std::optional<Json> parsed =
        probe.size <= kMaxNoteBytes ? tryParseJson(probe.head) : std::nullopt;
    const QString partial = parsed ? jsonString(*parsed, "partial").value_or(QString()) : QString();
    const QString plugins = parsed ? jsonString(*parsed, "plugins").value_or(QString()) : QString();
    // Only what carries Lumo's own names, side by side, is ever removed on a note's word.
    const QFileInfo partialInfo(partial);
    const QFileInfo pluginsInfo(plugins);
    bool cleared = true;
    if (QDir::isAbsolutePath(partial) &&
        partialInfo.fileName() == QString::fromUtf16(kPartialName)) {
        cleared = removeWithSideFiles(partial);
        if (QDir::isAbsolutePath(plugins) && pluginsInfo.fileName() == u"plugins"_s &&
            pluginsInfo.absolutePath() == partialInfo.absolutePath() && !pluginsInfo.isSymLink() &&
            pluginsInfo.isDir()) {
            cleared = QDir(plugins).removeRecursively() && cleared;
        }
    }
    if (cleared) {
        QFile::remove(note);
    }
}

} // namespace lumo
