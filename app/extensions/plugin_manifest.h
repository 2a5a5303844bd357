#pragma once

#include "app/core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumo {

// One command a plug-in offers. Immutable.
class PluginCommand {
public:
    PluginCommand(QString id, QString title, std::optional<QString> suggestedShortcut = {});

    // Throws FormatError "插件命令声明无效" for a bad id, title or suggested shortcut.
    static PluginCommand fromJson(const Json& object);
    // Keys "id", "title", then "suggestedShortcut" only when present.
    Json toJson() const;

    const QString& id() const { return m_id; }
    const QString& title() const { return m_title; }
    const std::optional<QString>& suggestedShortcut() const { return m_suggestedShortcut; }

    bool operator==(const PluginCommand&) const = default;

private:
    QString m_id;
    QString m_title;
    std::optional<QString> m_suggestedShortcut;
};

// What a plug-in declares: id, version, platforms, permissions and commands. Immutable; a
// manifest built directly is validated when it is registered.
class PluginManifest {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr int kMaxCommands = 32;

    PluginManifest(QString id, QString name, QString version, QString minHostVersion,
                   QStringList platforms, QStringList permissions,
                   std::vector<PluginCommand> commands);

    // Throws FormatError with the message for the first rule broken.
    static PluginManifest fromJson(const Json& object);
    // Keys in schema order, "schemaVersion" first.
    Json toJson() const;

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QString& version() const { return m_version; }
    // Only its form is checked; it is not compared with the running version.
    const QString& minHostVersion() const { return m_minHostVersion; }
    const QStringList& platforms() const { return m_platforms; }
    const QStringList& permissions() const { return m_permissions; }
    const std::vector<PluginCommand>& commands() const { return m_commands; }

    bool operator==(const PluginManifest&) const = default;

private:
    QString m_id;
    QString m_name;
    QString m_version;
    QString m_minHostVersion;
    QStringList m_platforms;
    QStringList m_permissions;
    std::vector<PluginCommand> m_commands;
};

} // namespace lumo
