#include "app/desktop/hotkey_payload.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

namespace lumo {

HotkeyPayload HotkeyPayload::build(DesktopPreferences preferences,
                                   const ModuleAvailability& modules, bool hintPaused) {
    preferences.validate();

    const bool quickOn = modules.quick && preferences.quickEnabled;
    const bool screenshotOn = modules.screenshot && preferences.screenshotEnabled;
    const bool translateOn =
        modules.screenshot && modules.translation && preferences.screenshotTranslateEnabled;
    const bool notepadOn = modules.notepad && preferences.notepadEnabled;
    const bool hintOn = preferences.hintEnabled && !hintPaused;

    QVariantList entries;
    const auto entry = [&entries](const QString& id, const QString& title,
                                  const Shortcut& shortcut) {
        entries.append(
            QVariantMap{{u"id"_s, id}, {u"label"_s, title + u"  "_s + shortcut.label()}});
    };
    if (quickOn) {
        entry(u"quick"_s, u"底部快捷栏"_s, preferences.quick);
    }
    if (screenshotOn) {
        entry(u"screenshot"_s, u"截图"_s, preferences.screenshot);
    }
    if (translateOn) {
        entry(u"screenshotTranslate"_s, u"截图识字翻译"_s, preferences.screenshotTranslate);
    }
    if (notepadOn) {
        entry(u"notepad"_s, u"记事本"_s, preferences.notepad);
    }
    entry(u"disableHint"_s, u"本次开机暂停提示"_s, preferences.hintDismiss);

    HotkeyPayload payload;
    const auto slot = [&payload](const QString& name, bool on, const Shortcut& shortcut) {
        payload.hotkeys.insert(name + u"Key"_s, on ? shortcut.nativeKey() : 0);
        payload.hotkeys.insert(name + u"Modifiers"_s, on ? shortcut.modifiers() : 0);
    };
    // The first slot (show/hide the window) is left empty.
    payload.hotkeys.insert(u"toggleKey"_s, 0);
    payload.hotkeys.insert(u"toggleModifiers"_s, 0);
    slot(u"quick"_s, quickOn, preferences.quick);
    slot(u"screenshot"_s, screenshotOn, preferences.screenshot);
    slot(u"ocr"_s, translateOn, preferences.screenshotTranslate);
    slot(u"notepad"_s, notepadOn, preferences.notepad);

    payload.hint = QVariantMap{
        {u"modifier"_s, hintOn ? preferences.hintModifier : QString()},
        {u"disableKey"_s, hintOn ? preferences.hintDismiss.nativeKey() : 0},
        {u"disableModifiers"_s, hintOn ? preferences.hintDismiss.modifiers() : 0},
        {u"entries"_s, entries},
    };
    return payload;
}

} // namespace lumo
