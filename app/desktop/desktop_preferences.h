#pragma once

#include "app/desktop/shortcut.h"

#include <QString>

namespace lumo {

// The user's global shortcuts, which of them are on, the shortcut hint and what closing and
// minimising the window do. Stored as compact JSON under the setting "desktop" and synchronised
// with the account as the same text.
struct DesktopPreferences {
    static constexpr char16_t kSettingKey[] = u"desktop";

    static Shortcut defaultQuick();               // Alt + Shift + C
    static Shortcut defaultScreenshot();          // Ctrl + Shift + Q
    static Shortcut defaultScreenshotTranslate(); // Ctrl + Shift + E
    static Shortcut defaultNotepad();             // Alt + Shift + N
    static Shortcut defaultHintDismiss();         // Ctrl + Shift + H
    // The keys whose holding shows the hint overlay.
    static const QStringList& hintModifiers();

    Shortcut quick = defaultQuick();
    Shortcut screenshot = defaultScreenshot();
    Shortcut screenshotTranslate = defaultScreenshotTranslate();
    Shortcut notepad = defaultNotepad();
    // Pauses the shortcut hint until the next system start.
    Shortcut hintDismiss = defaultHintDismiss();
    bool closeToTray = true;
    bool minimizeToTray = true;
    bool quickEnabled = true;
    bool screenshotEnabled = true;
    bool screenshotTranslateEnabled = true;
    bool notepadEnabled = true;
    bool hintEnabled = true;
    QString hintModifier = QStringLiteral("Ctrl");

    // Reads stored text and validates the whole record. Malformed JSON, a value that is not an
    // object or a member of the wrong type: FormatError "桌面设置格式无效"; a rule broken:
    // FormatError with that rule's message.
    static DesktopPreferences decode(const QString& text);
    // Compact JSON, members in their fixed order.
    QString encode() const;
    // Throws FormatError with the message of the first rule broken. The quick and notepad
    // shortcuts are checked only while enabled; the others always, as decode() reads them.
    void validate() const;

    bool operator==(const DesktopPreferences&) const = default;
};

} // namespace lumo
