#pragma once
// The fixed tables and sentences of the settings screens that do not belong to one widget.

#include <QList>
#include <QString>

#include <optional>

namespace lumo {

struct AppRelease;

struct SettingsCategory {
    QString id;
    QString label; // in the navigation
    QString title; // of the page
    QString icon;  // GlassIcons name
};

struct RetentionChoice {
    int days;
    QString label;
};

namespace settings_texts {

// "general", "startup", "storage", "updates", "privacy", in display order.
const QList<SettingsCategory>& categories();
// The category of id, or the first one for an unknown id.
const SettingsCategory& category(const QString& id);

// 0 → "永久保存", 1 → "1 天", 3 → "3 天", 7 → "7 天", 30 → "一个月", 365 → "一年".
const QList<RetentionChoice>& retentionChoices();
QString retentionLabel(int days);

// "剪贴板设置", "截图设置", "记事本设置", "翻译设置".
QString moduleTitle(const QString& moduleId);

// The status line of the login start-up entry, in the wording of this desktop.
QString startupStatus(bool enabled, bool blocked, bool registered);
// The line under the start-up switch, in the wording of this desktop.
QString startupSubtitle();

// "当前版本：" and the version of this build ("0.9.9+25").
QString versionLine();
// What an update check found: nothing → "当前平台尚未发布更新包"; a build not above this one →
// "当前已是最新版本"; otherwise "发现新版本 " + version + "+" + build, a line break and the notes.
QString updateCheckResult(const std::optional<AppRelease>& release);

} // namespace settings_texts
} // namespace lumo
