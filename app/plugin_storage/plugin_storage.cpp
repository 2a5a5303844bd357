#include "app/plugin_storage/plugin_storage.h"

#include "app/core/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

bool isSameOrInside(const QString& path, const QString& directory) {
    return path == directory || path.startsWith(directory + u'/') ||
           (directory.endsWith(u'/') && path.startsWith(directory));
}

QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The path with every existing part resolved through links, so that a target reached through a
// link into the source is recognised as well.
QString resolved(const QString& path) {
    QString existing = absoluteClean(path);
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.absolutePath();
        if (parent == existing) {
            break;
        }
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString base = QFileInfo(existing).canonicalFilePath();
    if (base.isEmpty()) {
        base = existing;
    }
    for (const QString& part : std::as_const(rest)) {
        base = QDir(base).filePath(part);
    }
    return QDir::cleanPath(base);
}

void copyEntries(const QString& source, const QString& target) {
    const QDir sourceDir(source);
    const QDir targetDir(target);
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        const QString relative = sourceDir.relativeFilePath(entry.filePath());
        if (QDir::isAbsolutePath(relative) || relative.split(u'/').contains(u".."_s)) {
            throw FormatError(u"插件存储路径无效"_s);
        }
        const QString destination = targetDir.filePath(relative);
        if (entry.isSymLink()) {
            throw FormatError(u"插件目录包含不支持的链接"_s);
        }
        if (entry.isDir()) {
            if (!QDir().mkpath(destination)) {
                throw FileSystemError(u"无法创建插件数据目录"_s, destination);
            }
        } else if (entry.isFile()) {
            const QString parent = QFileInfo(destination).absolutePath();
            if (!QDir().mkpath(parent)) {
                throw FileSystemError(u"无法创建插件数据目录"_s, parent);
            }
            if (!QFile::copy(entry.filePath(), destination)) {
                throw FileSystemError(u"无法复制插件数据"_s, entry.filePath());
            }
            if (QFileInfo(entry.filePath()).size() != QFileInfo(destination).size()) {
                throw FileSystemError(u"插件数据复制校验失败"_s, destination);
            }
        } else {
            // Sockets, pipes, devices: nothing a plug-in stores on purpose.
            throw FormatError(u"插件目录包含不支持的链接"_s);
        }
    }
}

bool copyTree(const QString& sourcePath, const QString& targetRoot) {
    const QFileInfo sourceInfo(sourcePath);
    if (sourceInfo.isSymLink()) {
        throw FormatError(u"插件目录包含不支持的链接"_s);
    }
    if (!sourceInfo.isDir()) {
        return false;
    }
    const QString source = absoluteClean(sourcePath);
    const QString target = absoluteClean(QDir(targetRoot).filePath(u"plugins"_s));
    if (isSameOrInside(target, source) || isSameOrInside(resolved(target), resolved(source))) {
        throw FormatError(u"新目录不能放在原有插件数据目录内"_s);
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        throw FileSystemError(u"目标目录已有插件数据，请选择其他目录"_s, target);
    }
    if (!QDir().mkpath(target)) {
        throw FileSystemError(u"无法创建插件数据目录"_s, target);
    }
    try {
        copyEntries(source, target);
    } catch (...) {
        QDir(target).removeRecursively();
        throw;
    }
    return true;
}

} // namespace

PluginStorage::PluginStorage(QString root)
    : m_root(std::move(root)) {}

QString PluginStorage::plugins() const {
    return QDir(m_root).filePath(u"plugins"_s);
}

QString PluginStorage::plugin(const QString& id) const {
    return QDir(plugins()).filePath(safeId(id));
}

QString PluginStorage::package(const QString& id) const {
    return QDir(plugin(id)).filePath(u"package"_s);
}

// A lower-case letter, then up to 63 lower-case letters, digits and hyphens. Checked by hand: the
// check also runs on worker threads, and in the Windows build a thread that ran a
// QRegularExpression can crash as it ends (see NoteRepository::normalizeTags).
QString PluginStorage::safeId(const QString& id) {
    const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    bool ok = !id.isEmpty() && id.size() <= 64 && lower(id.front());
    for (const QChar c : id) {
        ok = ok && (lower(c) || (c >= u'0' && c <= u'9') || c == u'-');
    }
    if (!ok) {
        throw FormatError(u"插件存储标识无效"_s);
    }
    return id;
}

Task<bool> PluginStorage::copyPluginsTo(QString targetRoot) const {
    const QString source = plugins();
    WorkerThread worker(u"PluginCopy"_s);
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto copy = worker.run([source, targetRoot] { return copyTree(source, targetRoot); });
    const bool copied = co_await copy;
    co_return copied;
}

} // namespace lumo
