#pragma once

#include "app/core/async.h"

#include <QString>

#include <optional>

namespace lumo {

// Where the database lives: a fixed per-user configuration directory, and in it an optional
// "storage-location.json" naming a moved database file by its absolute path.
class StorageLocation {
public:
    struct Config {
        QString path;                    // absolute path of the database file
        std::optional<QString> bookmark; // carried along unchanged, never interpreted
        bool operator==(const Config&) const = default;
    };

    static constexpr char16_t kConfigName[] = u"storage-location.json";
    static constexpr char16_t kDatabaseName[] = u"tessaly.sqlite";

    StorageLocation() = default;
    explicit StorageLocation(QString directory)
        : m_directory(std::move(directory)) {}

    // The configuration directory for an application-support directory: "lumoC" in APPDATA, or
    // in the application-support directory's parent when APPDATA is unset or empty.
    static QString configDirectory(const QString& applicationSupportDirectory);

    // Creates the configuration directory and, while it holds no configuration, adopts the
    // configuration or database of an older installation once.
    static Task<StorageLocation> stable(QString applicationSupportDirectory);

    // The configuration, or nothing when there is none. Throws FormatError when it is invalid.
    Task<std::optional<Config>> read() const;
    // Replaces the configuration atomically.
    Task<> save(QString path, std::optional<QString> bookmark = std::nullopt) const;

    const QString& directory() const { return m_directory; }
    QString config() const;
    QString defaultDatabasePath() const;

private:
    QString m_directory;
};

} // namespace lumo
