#include "app/settings/ui/views/startup_view.h"

#include "app/desktop/desktop_controller.h"
#include "app/settings/settings_actions.h"
#include "app/settings/settings_texts.h"
#include "app/settings/ui/settings_parts.h"
#include "app/theme/ui/glass_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

StartupView::StartupView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"startupView"_s);
    QVBoxLayout* column = sectionCard(u"启动"_s, u"sectionStartup"_s, cards());
    const DesktopController& desktop = *actions.inputs().desktop;
    m_enabled = switchRow(u"开机自动启动"_s, settings_texts::startupSubtitle(),
                          desktop.startupEnabled(), u"startupSwitch"_s, column);
    connect(m_enabled, &GlassSwitch::clicked, this,
            [this](bool on) { this->actions().setStartup(on); });
    m_showOnLogin = switchRow(u"登录后显示普通窗口"_s, u"关闭时会在后台启动，可从托盘图标打开。"_s,
                              desktop.showOnLogin(), u"showOnLoginSwitch"_s, column);
    connect(m_showOnLogin, &GlassSwitch::clicked, this,
            [this](bool on) { this->actions().setStartupMode(on); });
    m_status = noteLine(QString(), column, QString());
    m_status->setObjectName(u"startupStatus"_s);
    m_target = noteLine(QString(), column);
    m_target->setObjectName(u"startupTarget"_s);
    auto* check = actionButton(u"检查启动状态"_s, u"refreshStartup"_s, column->parentWidget());
    connect(check, &QPushButton::clicked, this, [this] { this->actions().refreshStartup(); });
    auto* row = buttonRow(column);
    row->addWidget(check);
    row->addStretch(1);
    showState();
}

void StartupView::refresh() {
    // The switches show what the system has, not what was clicked: a refused or failed change
    // shows the entry as it is.
    const DesktopController& desktop = *actions().inputs().desktop;
    m_enabled->setChecked(desktop.startupEnabled());
    m_showOnLogin->setChecked(desktop.showOnLogin());
    m_status->setText(settings_texts::startupStatus(
        desktop.startupEnabled(), desktop.startupBlocked(), desktop.startupRegistered()));
    m_target->setText(u"启动目标："_s + desktop.startupTarget());
    m_target->setVisible(desktop.startupRegistered());
}

} // namespace lumo
