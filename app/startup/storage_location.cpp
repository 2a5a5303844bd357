#include "app/startup/storage_location.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/core/file_probe.h"
#include "app/core/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kInvalidConfig = u"存储位置配置无效，请恢复 storage-location.json"_s;
const QString kInvalidOldConfig = u"原有存储位置配置无效"_s;

// A configuration names one path; a file far longer than that is not one.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

// The bytes of a configuration file, or nothing when it is not a regular file of a plausible size
// (a directory, a FIFO or a device is never opened: reading a FIFO waits for a writer).
std::optional<QByteArray> readConfigFile(const QString& path) {
    const FileProbe probe = probeFile(path);
    if (probe.kind != FileProbe::Kind::Regular || probe.size > kMaxConfigBytes) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemError(u"无法读取文件："_s + file.errorString(), path);
    }
    QByteArray bytes = file.read(kMaxConfigBytes + 1);
    if (bytes.size() > kMaxConfigBytes) {
        return std::nullopt;
    }
    return bytes;
}

// Decodes a configuration file; anything that is not a valid configuration, malformed JSON
// included, gives nothing, so the user reads the sentence about the file and not the decoder's.
std::optional<StorageLocation::Config> decode(const std::optional<QByteArray>& bytes) {
    if (!bytes) {
        return std::nullopt;
    }
    const auto parsed = tryParseJson(*bytes);
    if (!parsed) {
        return std::nullopt;
    }
    const Json& json = *parsed;
    const auto path = jsonString(json, "path");
    if (!path || !QDir::isAbsolutePath(*path)) {
        return std::nullopt;
    }
    return StorageLocation::Config{*path, jsonString(json, "bookmark")};
}

// Paths compared the way the platform's file system names them.
bool sameDirectory(const QString& a, const QString& b) {
    const QString left = QDir::cleanPath(QDir(a).absolutePath());
    const QString right = QDir::cleanPath(QDir(b).absolutePath());
#if defined(Q_OS_WIN)
    return left.compare(right, Qt::CaseInsensitive) == 0;
#else
    return left == right;
#endif
}

} // namespace

QString StorageLocation::configDirectory(const QString& applicationSupportDirectory) {
    const QString appData = qEnvironmentVariable("APPDATA");
    const QString base = appData.isEmpty()
                             ? QFileInfo(QDir::cleanPath(applicationSupportDirectory)).path()
                             : appData;
    return QDir(base).filePath(u"lumoC"_s);
}

QString StorageLocation::config() const {
    return QDir(m_directory).filePath(QString::fromUtf16(kConfigName));
}

QString StorageLocation::defaultDatabasePath() const {
    return QDir(m_directory).filePath(QString::fromUtf16(kDatabaseName));
}

Task<StorageLocation> StorageLocation::stable(QString applicationSupportDirectory) {
    StorageLocation location(configDirectory(applicationSupportDirectory));
    // It holds the clipboard history: private to the user.
    createPrivateDirectory(location.directory());
    if (QFileInfo::exists(location.config())) {
        co_return location;
    }
    const QString support = QDir::cleanPath(applicationSupportDirectory);
    const QStringList candidates = {
        QDir(QFileInfo(support).path()).filePath(u"tessaly"_s),
        support,
    };
    for (const QString& candidate : candidates) {
        if (sameDirectory(candidate, location.directory())) {
            continue;
        }
        const QDir dir(candidate);
        const QString oldConfig = dir.filePath(QString::fromUtf16(kConfigName));
        if (QFileInfo::exists(oldConfig)) {
            const auto config = decode(readConfigFile(oldConfig));
            if (!config) {
                throw FormatError(kInvalidOldConfig);
            }
            auto saving = location.save(config->path, config->bookmark);
            co_await saving;
            co_return location;
        }
        const QString oldDatabase = dir.filePath(QString::fromUtf16(kDatabaseName));
        if (QFileInfo(oldDatabase).isFile()) {
            auto saving = location.save(QFileInfo(oldDatabase).absoluteFilePath());
            co_await saving;
            co_return location;
        }
    }
    co_return location;
}

Task<std::optional<StorageLocation::Config>> StorageLocation::read() const {
    const QString path = config();
    if (!QFileInfo::exists(path)) {
        co_return std::nullopt;
    }
    auto config = decode(readConfigFile(path));
    if (!config) {
        throw FormatError(kInvalidConfig);
    }
    co_return config;
}

Task<> StorageLocation::save(QString path, std::optional<QString> bookmark) const {
    Json json = Json::object();
    json["path"] = toStd(path);
    if (bookmark) {
        json["bookmark"] = toStd(*bookmark);
    }
    writeFileAtomically(config(), dumpJson(json));
    co_return;
}

} // namespace lumo
