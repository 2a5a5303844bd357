#include "app/settings/platform/platform_texts.h"

using namespace Qt::StringLiterals;

namespace lumo::platform_texts {

QString startupBlocked() {
    return u"系统启动项：已被 Windows 禁用，请在任务管理器的“启动应用”中启用 Lumo（旧条目可能显示 lumoC）"_s;
}

QString startupSubtitle() {
    return u"登录 Windows 后自动启动。可选择显示普通窗口或在后台运行。"_s;
}

} // namespace lumo::platform_texts
