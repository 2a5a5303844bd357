#include "app/settings/platform/platform_texts.h"

using namespace Qt::StringLiterals;

namespace lumo::platform_texts {

// The Linux desktop's start-up applications take the place of the Windows task manager's list,
// and the user logs in to the desktop rather than to Windows.
QString startupBlocked() {
    return u"系统启动项：已被桌面的启动设置禁用，请在系统设置的“启动应用程序”中启用 Lumo（旧条目可能显示 lumoC）"_s;
}

QString startupSubtitle() {
    return u"登录桌面后自动启动。可选择显示普通窗口或在后台运行。"_s;
}

} // namespace lumo::platform_texts
