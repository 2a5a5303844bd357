#include "app/desktop/desktop_preferences.h"

#include "app/core/errors.h"

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Enabled flags are on unless explicitly switched off.
bool notFalse(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value == nullptr || !value->is_boolean() || value->get<bool>();
}

bool isTrue(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

Shortcut shortcutOr(const Json& object, const char* key, Shortcut fallback, bool check) {
    const Json* value = member(object, key);
    return value == nullptr ? fallback : Shortcut::fromJson(*value, check);
}

bool sameKeys(const Shortcut& a, const Shortcut& b) {
    return a.nativeKey() == b.nativeKey() && a.modifiers() == b.modifiers();
}

} // namespace

Shortcut DesktopPreferences::defaultQuick() {
    return {u"C"_s, false, true, true, false};
}

Shortcut DesktopPreferences::defaultScreenshot() {
    return {u"Q"_s, true, false, true, false};
}

Shortcut DesktopPreferences::defaultScreenshotTranslate() {
    return {u"E"_s, true, false, true, false};
}

Shortcut DesktopPreferences::defaultNotepad() {
    return {u"N"_s, false, true, true, false};
}

Shortcut DesktopPreferences::defaultHintDismiss() {
    return {u"H"_s, true, false, true, false};
}

const QStringList& DesktopPreferences::hintModifiers() {
    static const QStringList all{u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Win"_s};
    return all;
}

DesktopPreferences DesktopPreferences::decode(const QString& text) {
    const std::optional<Json> parsed = tryParseJson(text.toUtf8());
    if (!parsed || !parsed->is_object()) {
        throw FormatError(u"桌面设置格式无效"_s);
    }
    const Json& json = *parsed;
    DesktopPreferences result;
    // A switched-off quick or notepad shortcut may keep an invalid combination; the others are
    // checked whenever present.
    result.quick = shortcutOr(json, "quick", defaultQuick(), notFalse(json, "quickEnabled"));
    result.screenshot = shortcutOr(json, "screenshot", defaultScreenshot(), true);
    result.screenshotTranslate =
        shortcutOr(json, "screenshotTranslate", defaultScreenshotTranslate(), true);
    result.notepad =
        shortcutOr(json, "notepad", defaultNotepad(), notFalse(json, "notepadEnabled"));
    result.quickEnabled = notFalse(json, "quickEnabled");
    result.screenshotEnabled = notFalse(json, "screenshotEnabled");
    result.screenshotTranslateEnabled = notFalse(json, "screenshotTranslateEnabled");
    result.notepadEnabled = notFalse(json, "notepadEnabled");
    result.hintEnabled = notFalse(json, "hintEnabled");
    if (const Json* modifier = member(json, "hintModifier")) {
        if (!modifier->is_string()) {
            throw FormatError(u"桌面设置格式无效"_s);
        }
        result.hintModifier = fromStd(modifier->get<std::string>());
    }
    result.hintDismiss = shortcutOr(json, "hintDismiss", defaultHintDismiss(), true);
    // Unlike a fresh record, a stored one goes to the tray only when it says so.
    result.closeToTray = isTrue(json, "closeToTray");
    result.minimizeToTray = isTrue(json, "minimizeToTray");
    result.validate();
    return result;
}

QString DesktopPreferences::encode() const {
    Json json = Json::object();
    json["quick"] = quick.toJson();
    json["screenshot"] = screenshot.toJson();
    json["screenshotTranslate"] = screenshotTranslate.toJson();
    json["notepad"] = notepad.toJson();
    json["quickEnabled"] = quickEnabled;
    json["screenshotEnabled"] = screenshotEnabled;
    json["screenshotTranslateEnabled"] = screenshotTranslateEnabled;
    json["notepadEnabled"] = notepadEnabled;
    json["hintEnabled"] = hintEnabled;
    json["hintModifier"] = toStd(hintModifier);
    json["hintDismiss"] = hintDismiss.toJson();
    json["closeToTray"] = closeToTray;
    json["minimizeToTray"] = minimizeToTray;
    return QString::fromUtf8(dumpJson(json));
}

void DesktopPreferences::validate() const {
    if (quickEnabled) {
        quick.validate();
    }
    if (!hintModifiers().contains(hintModifier)) {
        throw FormatError(u"请选择有效的快捷提示按键"_s);
    }
    // decode() checks these three even when switched off, so they are checked here the same way:
    // a record that passes must also read back, or a restart would fall back to the defaults.
    screenshot.validate();
    screenshotTranslate.validate();
    if (notepadEnabled) {
        notepad.validate();
    }
    hintDismiss.validate();
    if (!hintEnabled) {
        return;
    }
    const std::pair<bool, const Shortcut*> features[] = {
        {quickEnabled, &quick},
        {screenshotEnabled, &screenshot},
        {screenshotTranslateEnabled, &screenshotTranslate},
        {notepadEnabled, &notepad},
    };
    for (const auto& [enabled, shortcut] : features) {
        if (enabled && sameKeys(*shortcut, hintDismiss)) {
            throw FormatError(u"暂停快捷提示的快捷键不能与其他功能重复"_s);
        }
    }
}

} // namespace lumo
