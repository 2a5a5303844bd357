#include "app/settings/settings_texts.h"

#include "app/settings/platform/platform_texts.h"

#include "app/services/app_release.h"

using namespace Qt::StringLiterals;

namespace lumo::settings_texts {

const QList<SettingsCategory>& categories() {
    static const QList<SettingsCategory> list{
        {u"general"_s, u"快捷提示与窗口"_s, u"通用设置"_s, u"bolt"_s},
        {u"startup"_s, u"开机启动"_s, u"开机启动"_s, u"power"_s},
        {u"storage"_s, u"文件存储"_s, u"文件存储"_s, u"folder"_s},
        {u"updates"_s, u"关于与更新"_s, u"关于与更新"_s, u"info"_s},
        {u"privacy"_s, u"隐私与使用情况"_s, u"隐私与使用情况"_s, u"shield"_s},
    };
    return list;
}

const SettingsCategory& category(const QString& id) {
    for (const auto& c : categories()) {
        if (c.id == id) {
            return c;
        }
    }
    return categories().constFirst();
}

const QList<RetentionChoice>& retentionChoices() {
    static const QList<RetentionChoice> list{
        {0, u"永久保存"_s}, {1, u"1 天"_s},    {3, u"3 天"_s},
        {7, u"7 天"_s},     {30, u"一个月"_s}, {365, u"一年"_s},
    };
    return list;
}

QString retentionLabel(int days) {
    for (const auto& choice : retentionChoices()) {
        if (choice.days == days) {
            return choice.label;
        }
    }
    return QString::number(days) + u" 天"_s;
}

QString moduleTitle(const QString& moduleId) {
    if (moduleId == u"clipboard"_s) {
        return u"剪贴板设置"_s;
    }
    if (moduleId == u"screenshot"_s) {
        return u"截图设置"_s;
    }
    if (moduleId == u"notepad"_s) {
        return u"记事本设置"_s;
    }
    if (moduleId == u"translation"_s) {
        return u"翻译设置"_s;
    }
    return moduleId + u"设置"_s;
}

// The sentences that name the system come from the platform's table (platform/).
QString startupStatus(bool enabled, bool blocked, bool registered) {
    if (enabled) {
        return u"系统启动项：已启用"_s;
    }
    if (blocked) {
        return platform_texts::startupBlocked();
    }
    if (registered) {
        return u"系统启动项：已登记，但目标程序不存在或路径不匹配，请重新开启"_s;
    }
    return u"系统启动项：未登记"_s;
}

QString startupSubtitle() {
    return platform_texts::startupSubtitle();
}

QString versionLine() {
    return u"当前版本："_s + appVersionText();
}

QString updateCheckResult(const std::optional<AppRelease>& release) {
    if (!release) {
        return u"当前平台尚未发布更新包"_s;
    }
    if (!release->isNewer()) {
        return u"当前已是最新版本"_s;
    }
    return u"发现新版本 "_s + release->version + u'+' + QString::number(release->build) + u'\n' +
           release->notes;
}

} // namespace lumo::settings_texts
