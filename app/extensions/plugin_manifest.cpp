#include "app/extensions/plugin_manifest.h"

#include "app/core/errors.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr qsizetype kMaxTitle = 80;
constexpr qsizetype kMaxShortcut = 60;

// Whole-string matches: "$" alone would also accept a trailing line break.
QRegularExpression wholeMatch(const QString& pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

bool isPluginId(const QString& text) {
    static const QRegularExpression pattern =
        wholeMatch(u"[a-z][a-z0-9-]*(\\.[a-z][a-z0-9-]*){2,}"_s);
    return pattern.match(text).hasMatch();
}

bool isSegment(const QString& text) {
    static const QRegularExpression pattern = wholeMatch(u"[a-z][a-zA-Z0-9]{0,63}"_s);
    return pattern.match(text).hasMatch();
}

bool isVersion(const QString& text) {
    static const QRegularExpression pattern = wholeMatch(u"[0-9]+\\.[0-9]+\\.[0-9]+"_s);
    return pattern.match(text).hasMatch();
}

// Shown text: something besides white space, and at most kMaxTitle characters as written.
bool isTitle(const QString& text) {
    return !text.trimmed().isEmpty() && text.size() <= kMaxTitle;
}

std::optional<QString> stringMember(const Json& object, const char* key) {
    return jsonString(object, key);
}

Json stringArray(const QStringList& list) {
    Json array = Json::array();
    for (const QString& entry : list) {
        array.push_back(toStd(entry));
    }
    return array;
}

QStringList toStringList(const Json& array) {
    QStringList list;
    for (const Json& entry : array) {
        if (!entry.is_string()) {
            throw FormatError(u"插件清单字段类型无效"_s);
        }
        list.append(fromStd(entry.get<std::string>()));
    }
    return list;
}

bool hasDuplicates(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end()).size() != list.size();
}

bool allKnown(const QStringList& list, const QStringList& known) {
    return std::all_of(list.begin(), list.end(),
                       [&](const QString& entry) { return known.contains(entry); });
}

const QStringList& knownPlatforms() {
    static const QStringList all{u"windows"_s, u"macos"_s, u"linux"_s, u"android"_s, u"ios"_s};
    return all;
}

const QStringList& knownPermissions() {
    static const QStringList all{u"clipboard.read"_s,    u"clipboard.write"_s, u"localStorage"_s,
                                 u"notification.show"_s, u"window.overlay"_s,  u"file.pick"_s,
                                 u"network.fetch"_s};
    return all;
}

} // namespace

PluginCommand::PluginCommand(QString id, QString title, std::optional<QString> suggestedShortcut)
    : m_id(std::move(id))
    , m_title(std::move(title))
    , m_suggestedShortcut(std::move(suggestedShortcut)) {}

PluginCommand PluginCommand::fromJson(const Json& object) {
    const FormatError invalid(u"插件命令声明无效"_s);
    if (!object.is_object()) {
        throw invalid;
    }
    const std::optional<QString> id = stringMember(object, "id");
    const std::optional<QString> title = stringMember(object, "title");
    if (!id || !isSegment(*id) || !title || !isTitle(*title)) {
        throw invalid;
    }
    std::optional<QString> shortcut;
    const auto it = object.find("suggestedShortcut");
    if (it != object.end() && !it->is_null()) {
        if (!it->is_string()) {
            throw invalid;
        }
        shortcut = fromStd(it->get<std::string>());
        if (shortcut->size() > kMaxShortcut) {
            throw invalid;
        }
    }
    return PluginCommand(*id, *title, shortcut);
}

Json PluginCommand::toJson() const {
    Json object = Json::object();
    object["id"] = toStd(m_id);
    object["title"] = toStd(m_title);
    if (m_suggestedShortcut) {
        object["suggestedShortcut"] = toStd(*m_suggestedShortcut);
    }
    return object;
}

PluginManifest::PluginManifest(QString id, QString name, QString version, QString minHostVersion,
                               QStringList platforms, QStringList permissions,
                               std::vector<PluginCommand> commands)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_version(std::move(version))
    , m_minHostVersion(std::move(minHostVersion))
    , m_platforms(std::move(platforms))
    , m_permissions(std::move(permissions))
    , m_commands(std::move(commands)) {}

PluginManifest PluginManifest::fromJson(const Json& object) {
    const FormatError header(u"插件清单格式无效或版本不兼容"_s);
    if (!object.is_object()) {
        throw header;
    }
    const auto schema = object.find("schemaVersion");
    if (schema == object.end() || !schema->is_number() || *schema != kSchemaVersion) {
        throw header;
    }
    const std::optional<QString> id = stringMember(object, "id");
    const std::optional<QString> name = stringMember(object, "name");
    const std::optional<QString> version = stringMember(object, "version");
    const std::optional<QString> minHostVersion = stringMember(object, "minHostVersion");
    if (!id || !isPluginId(*id) || !name || !isTitle(*name) || !version || !isVersion(*version) ||
        !minHostVersion || !isVersion(*minHostVersion)) {
        throw header;
    }
    const auto platformsIt = object.find("platforms");
    const auto permissionsIt = object.find("permissions");
    const auto commandsIt = object.find("commands");
    if (platformsIt == object.end() || !platformsIt->is_array() || permissionsIt == object.end() ||
        !permissionsIt->is_array() || commandsIt == object.end() || !commandsIt->is_array()) {
        throw header;
    }

    const QStringList platforms = toStringList(*platformsIt);
    const QStringList permissions = toStringList(*permissionsIt);
    std::vector<PluginCommand> commands;
    QStringList commandIds;
    for (const Json& entry : *commandsIt) {
        if (!entry.is_object()) {
            throw FormatError(u"插件清单字段类型无效"_s);
        }
        commands.push_back(PluginCommand::fromJson(entry));
        commandIds.append(commands.back().id());
    }

    if (platforms.isEmpty() || hasDuplicates(platforms) || !allKnown(platforms, knownPlatforms()) ||
        hasDuplicates(permissions) || !allKnown(permissions, knownPermissions()) ||
        commands.empty() || commands.size() > std::size_t(kMaxCommands) ||
        hasDuplicates(commandIds)) {
        throw FormatError(u"插件清单包含重复或不支持的声明"_s);
    }
    return PluginManifest(*id, *name, *version, *minHostVersion, platforms, permissions,
                          std::move(commands));
}

Json PluginManifest::toJson() const {
    Json object = Json::object();
    object["schemaVersion"] = kSchemaVersion;
    object["id"] = toStd(m_id);
    object["name"] = toStd(m_name);
    object["version"] = toStd(m_version);
    object["minHostVersion"] = toStd(m_minHostVersion);
    object["platforms"] = stringArray(m_platforms);
    object["permissions"] = stringArray(m_permissions);
    Json commands = Json::array();
    for (const PluginCommand& command : m_commands) {
        commands.push_back(command.toJson());
    }
    object["commands"] = std::move(commands);
    return object;
}

} // namespace lumo
