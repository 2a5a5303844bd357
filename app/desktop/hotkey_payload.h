#pragma once

#include "app/desktop/desktop_preferences.h"

#include <QVariantMap>

namespace lumo {

// Which modules may own a hotkey: the quick bar belongs to the clipboard module, screenshot
// translation needs both the screenshot and the translation module.
struct ModuleAvailability {
    bool quick = true;
    bool screenshot = false;
    bool translation = false;
    bool notepad = false;

    bool operator==(const ModuleAvailability&) const = default;
};

// The host's "setHotkeys" and "setHint" arguments for a set of preferences: a slot of a module
// that is unavailable or switched off is sent empty, and the hint lists the shortcuts in use.
struct HotkeyPayload {
    QVariantMap hotkeys;
    QVariantMap hint;

    // Validates preferences first (FormatError on a refused shortcut).
    static HotkeyPayload build(DesktopPreferences preferences, const ModuleAvailability& modules,
                               bool hintPaused);
};

} // namespace lumo
