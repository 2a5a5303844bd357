#include "app/extensions/builtin_plugins.h"

#include "app/extensions/extension_controller.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kBuiltinVersion = u"1.0.0"_s;
const QString kBuiltinMinHostVersion = u"0.9.4"_s;

PluginManifest makeManifest(const char16_t* id, const QString& name, const QStringList& permissions,
                            const char16_t* commandId, const QString& title) {
    return PluginManifest(QString::fromUtf16(id), name, kBuiltinVersion, kBuiltinMinHostVersion,
                          {u"windows"_s}, permissions,
                          {PluginCommand(QString::fromUtf16(commandId), title)});
}

} // namespace

std::vector<PluginManifest> builtinPluginManifests() {
    using namespace builtin;
    return {
        makeManifest(
            kClipboardPlugin, u"剪贴板"_s,
            {u"clipboard.read"_s, u"clipboard.write"_s, u"localStorage"_s, u"window.overlay"_s},
            kToggleQuickBar, u"底部快捷栏"_s),
        makeManifest(kNotepadPlugin, u"记事本"_s, {u"localStorage"_s, u"window.overlay"_s},
                     kOpenNotepad, u"打开记事本"_s),
        makeManifest(kScreenshotPlugin, u"截图"_s,
                     {u"clipboard.write"_s, u"localStorage"_s, u"window.overlay"_s}, kCapture,
                     u"截图"_s),
        makeManifest(kTranslationPlugin, u"翻译"_s,
                     {u"localStorage"_s, u"network.fetch"_s, u"window.overlay"_s},
                     kCaptureAndTranslate, u"截图识字翻译"_s),
    };
}

QString builtinPluginModule(const QString& pluginId) {
    using namespace builtin;
    if (pluginId == QStringView(kClipboardPlugin)) {
        return u"clipboard"_s;
    }
    if (pluginId == QStringView(kNotepadPlugin)) {
        return u"notepad"_s;
    }
    if (pluginId == QStringView(kScreenshotPlugin)) {
        return u"screenshot"_s;
    }
    if (pluginId == QStringView(kTranslationPlugin)) {
        return u"translation"_s;
    }
    return QString();
}

PluginActionRegistry::EnabledCheck builtinEnabledCheck(const ExtensionController& controller) {
    QPointer<const ExtensionController> guarded(&controller);
    return [guarded](const QString& pluginId) {
        const QString module = builtinPluginModule(pluginId);
        return guarded && !module.isEmpty() && guarded->enabled(module);
    };
}

} // namespace lumo
