#pragma once
// Names on the desktop channel, shared by the host and the application so that neither side
// spells them on its own: the methods the host offers, the events it sends and its error codes.
//
// Each is a Latin-1 view; it converts to QString implicitly and compares with one directly:
//   co_await channel.invoke(channel::method::kShowWindow);
//   if (name == channel::event::kQuick) ...

#include <QString>

namespace lumo::channel {

inline constexpr QLatin1StringView kName{"tessaly/desktop"};

namespace method {
inline constexpr QLatin1StringView kSystemUptimeMillis{"systemUptimeMillis"};
inline constexpr QLatin1StringView kCursorPosition{"cursorPosition"};
inline constexpr QLatin1StringView kQuickBounds{"quickBounds"};
inline constexpr QLatin1StringView kSetQuickOutsideClick{"setQuickOutsideClick"};
inline constexpr QLatin1StringView kShowWindow{"showWindow"};
inline constexpr QLatin1StringView kHideWindow{"hideWindow"};
inline constexpr QLatin1StringView kSetCloseHandling{"setCloseHandling"};
inline constexpr QLatin1StringView kStartScreenshot{"startScreenshot"};
inline constexpr QLatin1StringView kClipboardRevision{"clipboardRevision"};
inline constexpr QLatin1StringView kClipboardText{"clipboardText"};
// Argument bool. true: from now on the host sends "clipboardChanged" whenever the system clipboard
// gets new content, and answers true; a platform that cannot announce answers the error
// "clipboard_watch_unavailable" (or anything but true), and the application polls instead.
// false: no more announcements. X11 announces through XFixes selection-owner changes of
// CLIPBOARD, Windows through WM_CLIPBOARDUPDATE.
inline constexpr QLatin1StringView kSetClipboardWatch{"setClipboardWatch"};
inline constexpr QLatin1StringView kOcrImage{"ocrImage"};
inline constexpr QLatin1StringView kSetHint{"setHint"};
inline constexpr QLatin1StringView kHintVisible{"hintVisible"};
inline constexpr QLatin1StringView kHintTestModifier{"hintTestModifier"};
inline constexpr QLatin1StringView kStartupGet{"startupGet"};
inline constexpr QLatin1StringView kStartupInfo{"startupInfo"};
inline constexpr QLatin1StringView kStartupSet{"startupSet"};
inline constexpr QLatin1StringView kStartupRepair{"startupRepair"};
inline constexpr QLatin1StringView kSetHotkeys{"setHotkeys"};
} // namespace method

namespace event {
inline constexpr QLatin1StringView kTrayPress{"trayPress"};
inline constexpr QLatin1StringView kClose{"close"};
inline constexpr QLatin1StringView kMinimize{"minimize"};
inline constexpr QLatin1StringView kBlur{"blur"};
inline constexpr QLatin1StringView kShow{"show"};
inline constexpr QLatin1StringView kHintAction{"hintAction"};
inline constexpr QLatin1StringView kDisableHint{"disableHint"};
inline constexpr QLatin1StringView kQuickOutsideClick{"quickOutsideClick"};
// No argument. The system clipboard got new content (while "setClipboardWatch" is on).
inline constexpr QLatin1StringView kClipboardChanged{"clipboardChanged"};
// No argument. The host can no longer announce clipboard changes (its listener failed, for
// example the display connection broke); "setClipboardWatch" is off from here on.
inline constexpr QLatin1StringView kClipboardWatchLost{"clipboardWatchLost"};
// Hotkey slots 1 to 5, in slot order.
inline constexpr QLatin1StringView kToggle{"toggle"};
inline constexpr QLatin1StringView kQuick{"quick"};
inline constexpr QLatin1StringView kScreenshot{"screenshot"};
inline constexpr QLatin1StringView kScreenshotTranslate{"screenshotTranslate"};
inline constexpr QLatin1StringView kNotepad{"notepad"};
} // namespace event

namespace error {
inline constexpr QLatin1StringView kInvalidArgs{"invalid_args"};
inline constexpr QLatin1StringView kMouseHookUnavailable{"mouse_hook_unavailable"};
inline constexpr QLatin1StringView kCaptureUnavailable{"capture_unavailable"};
inline constexpr QLatin1StringView kInvalidImage{"invalid_image"};
inline constexpr QLatin1StringView kOcrError{"ocr_error"};
inline constexpr QLatin1StringView kInvalidTest{"invalid_test"};
inline constexpr QLatin1StringView kStartupError{"startup_error"};
inline constexpr QLatin1StringView kHotkeyConflict{"hotkey_conflict"};
inline constexpr QLatin1StringView kClipboardWatchUnavailable{"clipboard_watch_unavailable"};
} // namespace error

// Key names of the "setHotkeys" map, slot by slot: key, then modifiers.
inline constexpr QLatin1StringView kHotkeyKeys[5][2] = {
    {QLatin1StringView("toggleKey"), QLatin1StringView("toggleModifiers")},
    {QLatin1StringView("quickKey"), QLatin1StringView("quickModifiers")},
    {QLatin1StringView("screenshotKey"), QLatin1StringView("screenshotModifiers")},
    {QLatin1StringView("ocrKey"), QLatin1StringView("ocrModifiers")},
    {QLatin1StringView("notepadKey"), QLatin1StringView("notepadModifiers")},
};

// Modifier bits of hotkeys and of the hint's dismissal shortcut.
inline constexpr int kModifierAlt = 1;
inline constexpr int kModifierControl = 2;
inline constexpr int kModifierShift = 4;
inline constexpr int kModifierWin = 8;

} // namespace lumo::channel
