#include "app/extensions/extension_controller.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/plugin_storage/plugin_storage.h"
#include "app/store/clip_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kClipboard = u"clipboard"_s;
const QString kTranslation = u"translation"_s;
const QString kScreenshot = u"screenshot"_s;
const QString kOfficial = u"official"_s;

bool isModule(const QString& id) {
    const auto& all = ExtensionController::definitions();
    return std::any_of(all.begin(), all.end(), [&](const auto& d) { return d.id == id; });
}

// A flag of a stored module entry; anything but true or false counts as missing.
std::optional<bool> storedFlag(const Json* entry, const char* key) {
    if (entry == nullptr) {
        return std::nullopt;
    }
    const auto it = entry->find(key);
    if (it == entry->end() || !it->is_boolean()) {
        return std::nullopt;
    }
    return it->get<bool>();
}

Json moduleEntry(bool installed, bool enabled) {
    Json entry = Json::object();
    entry["installed"] = installed;
    entry["enabled"] = installed && enabled;
    return entry;
}

} // namespace

const std::array<ExtensionDefinition, 4>& ExtensionController::definitions() {
    static const std::array<ExtensionDefinition, 4> all{{
        {kClipboard, u"剪贴板"_s, u"预装插件：记录、收藏、搜索和底部快捷栏。"_s},
        {kTranslation, u"翻译"_s, u"支持账号翻译、百度翻译和自定义大模型。"_s},
        {kScreenshot, u"截图"_s, u"本地安装后可截图、离线识字，并将识别结果用于中英翻译。"_s},
        {u"notepad"_s, u"记事本"_s, u"快捷录入、自动保存、搜索、置顶和历史版本。"_s},
    }};
    return all;
}

bool ExtensionController::isTranslationSource(const QString& source) {
    return source == kOfficial || source == u"own"_s || source == u"baidu"_s;
}

ExtensionController::ExtensionController(ClipStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_installed{{kClipboard, true}, {kTranslation, true}}
    , m_enabled{{kClipboard, true}, {kTranslation, true}}
    , m_translationSource(kOfficial) {}

Task<> ExtensionController::initialize() {
    QPointer<ExtensionController> self(this);
    ClipStore& store = m_store;
    const QString key = QString::fromUtf16(kSettingKey);
    auto reading = store.setting(key);
    const std::optional<QString> stored = co_await reading;
    if (!self) {
        co_return;
    }
    if (!stored) {
        const QString legacyKey = QString::fromUtf16(kLegacySourceKey);
        auto readingLegacy = store.setting(legacyKey);
        const std::optional<QString> legacy = co_await readingLegacy;
        if (!self) {
            co_return;
        }
        // Only a known source is taken over; anything else would be written back unchecked.
        m_translationSource = legacy && isTranslationSource(*legacy) ? *legacy : kOfficial;
        Q_EMIT changed();
        co_return;
    }

    const std::optional<Json> parsed = tryParseJson(stored->toUtf8());
    if (!parsed || !parsed->is_object()) {
        throw FormatError(u"扩展设置格式无效"_s);
    }
    QHash<QString, bool> installedMap = m_installed;
    QHash<QString, bool> enabledMap = m_enabled;
    for (const ExtensionDefinition& definition : definitions()) {
        const Json* entry = nullptr;
        const auto it = parsed->find(toStd(definition.id));
        if (it != parsed->end()) {
            if (!it->is_object()) {
                throw FormatError(u"扩展设置格式无效"_s);
            }
            entry = &*it;
        }
        const std::optional<bool> storedInstalled = storedFlag(entry, "installed");
        bool isInstalled = storedInstalled.value_or(false);
        if (definition.id == kClipboard) {
            isInstalled = true;
        } else if (definition.id == kTranslation) {
            isInstalled = storedInstalled.value_or(true);
        }
        installedMap[definition.id] = isInstalled;
        enabledMap[definition.id] = isInstalled && storedFlag(entry, "enabled").value_or(true);
    }
    const std::optional<QString> source = jsonString(*parsed, "translationSource");

    m_installed = std::move(installedMap);
    m_enabled = std::move(enabledMap);
    m_translationSource = source && isTranslationSource(*source) ? *source : kOfficial;
    Q_EMIT changed();
}

bool ExtensionController::installed(const QString& id) const {
    return m_installed.value(id, false);
}

bool ExtensionController::enabled(const QString& id) const {
    return installed(id) && m_enabled.value(id, false);
}

Json ExtensionController::data() const {
    Json result = Json::object();
    result["translationSource"] = toStd(m_translationSource);
    for (const ExtensionDefinition& definition : definitions()) {
        result[toStd(definition.id)] =
            moduleEntry(installed(definition.id), enabled(definition.id));
    }
    return result;
}

Task<> ExtensionController::setTranslationSource(QString source) {
    if (!isTranslationSource(source)) {
        throw FormatError(u"请选择有效的翻译来源"_s);
    }
    Json next = data();
    next["translationSource"] = toStd(source);
    QPointer<ExtensionController> self(this);
    auto writing = write(std::move(next));
    co_await writing;
    if (!self) {
        co_return;
    }
    m_translationSource = source;
    Q_EMIT changed();
}

Task<> ExtensionController::setState(QString id, bool enabled, bool installed) {
    if (id == kClipboard && !installed) {
        throw FormatError(u"剪贴板是预装插件，可停用但不可卸载"_s);
    }
    if (!isModule(id)) {
        throw FormatError(u"未知的扩展模块："_s + id);
    }
    if (id == kScreenshot && installed && !this->installed(kScreenshot)) {
        throw FormatError(u"请先导入 Lumo 截图扩展包"_s);
    }
    Json next = data();
    next[toStd(id)] = moduleEntry(installed, enabled);
    QPointer<ExtensionController> self(this);
    auto writing = write(std::move(next));
    co_await writing;
    if (!self) {
        co_return;
    }
    m_installed[id] = installed;
    m_enabled[id] = installed && enabled;
    // The new state is stored: listeners hear of it even when the package files stay behind.
    Q_EMIT changed();
    if (id == kScreenshot && !installed && storesFiles()) {
        const QString directory = packageDirectory();
        if (QFileInfo::exists(directory) && !QDir(directory).removeRecursively()) {
            throw FileSystemError(u"无法删除截图扩展包"_s, directory);
        }
    }
}

Task<> ExtensionController::installLocalPackage(QByteArray bytes) {
    if (bytes.size() > kMaxPackageBytes) {
        throw FormatError(u"扩展包过大"_s);
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (QString::fromLatin1(digest) != QString::fromUtf16(kPackageDigest)) {
        throw FormatError(u"扩展包校验失败，请使用官方发布的文件"_s);
    }
    const std::optional<Json> package = tryParseJson(bytes);
    if (!package || !package->is_object() ||
        jsonString(*package, "format") != u"lumoC.extension.v1"_s ||
        jsonString(*package, "id") != kScreenshot ||
        jsonString(*package, "version") != u"0.7.0"_s) {
        throw FormatError(u"扩展包版本不兼容"_s);
    }
    if (storesFiles()) {
        const QString directory = packageDirectory();
        if (!QDir().mkpath(directory)) {
            throw FileSystemError(u"无法保存截图扩展包"_s, directory);
        }
        writeFileAtomically(QDir(directory).filePath(QString::fromUtf16(kPackageFileName)), bytes);
    }
    Json next = data();
    next[toStd(kScreenshot)] = moduleEntry(true, true);
    QPointer<ExtensionController> self(this);
    auto writing = write(std::move(next));
    co_await writing;
    if (!self) {
        co_return;
    }
    m_installed[kScreenshot] = true;
    m_enabled[kScreenshot] = true;
    Q_EMIT changed();
}

bool ExtensionController::storesFiles() const {
    return m_store.path() != u":memory:"_s;
}

QString ExtensionController::packageDirectory() const {
    return PluginStorage(QFileInfo(m_store.path()).absolutePath()).package(kScreenshot);
}

Task<> ExtensionController::write(Json data) {
    const QString key = QString::fromUtf16(kSettingKey);
    const QString text = QString::fromUtf8(dumpJson(data));
    auto writing = m_store.setSetting(key, text);
    co_await writing;
}

} // namespace lumo
