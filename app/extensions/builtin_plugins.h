#pragma once

#include "app/extensions/plugin_action_registry.h"
#include "app/extensions/plugin_manifest.h"

#include <QString>

#include <vector>

namespace lumo {

class ExtensionController;

// The four plug-ins Lumo ships, one command each.
namespace builtin {
inline constexpr char16_t kClipboardPlugin[] = u"app.lumo.clipboard";
inline constexpr char16_t kNotepadPlugin[] = u"app.lumo.notepad";
inline constexpr char16_t kScreenshotPlugin[] = u"app.lumo.screenshot";
inline constexpr char16_t kTranslationPlugin[] = u"app.lumo.translation";

inline constexpr char16_t kToggleQuickBar[] = u"toggleQuickBar";
inline constexpr char16_t kOpenNotepad[] = u"open";
inline constexpr char16_t kCapture[] = u"capture";
inline constexpr char16_t kCaptureAndTranslate[] = u"captureAndTranslate";
} // namespace builtin

// In the order clipboard, notepad, screenshot, translation.
std::vector<PluginManifest> builtinPluginManifests();

// The module whose enabled flag gates a built-in plug-in; empty for any other id.
QString builtinPluginModule(const QString& pluginId);

// The registry's enabled check: a built-in plug-in runs while its module is enabled; any other
// id, or a controller that is gone, gives false.
PluginActionRegistry::EnabledCheck builtinEnabledCheck(const ExtensionController& controller);

} // namespace lumo
