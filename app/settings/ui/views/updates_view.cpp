#include "app/settings/ui/views/updates_view.h"

#include "app/settings/settings_actions.h"
#include "app/settings/settings_texts.h"
#include "app/settings/ui/settings_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

UpdatesView::UpdatesView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"updatesView"_s);
    QVBoxLayout* column = sectionCard(u"版本与更新"_s, u"sectionVersion"_s, cards());
    noteLine(settings_texts::versionLine(), column, QString())->setObjectName(u"versionLine"_s);
    m_check = actionButton(u"检查更新"_s, u"checkForUpdates"_s, column->parentWidget());
    connect(m_check, &QPushButton::clicked, this, [this] { this->actions().checkForUpdates(); });
    m_install = actionButton(u"下载并安装更新"_s, u"installUpdate"_s, column->parentWidget(), true);
    connect(m_install, &QPushButton::clicked, this, [this] { this->actions().installUpdate(); });
    auto* row = buttonRow(column);
    row->addWidget(m_check);
    row->addWidget(m_install);
    row->addStretch(1);
    noteLine(u"更新包来自 Lumo 官网，安装前会核对文件完整性。"_s, column);
    showState();
}

void UpdatesView::refresh() {
    // The accent goes to the install once there is something to install.
    const bool install = actions().canInstall();
    setStyleProperty(m_check, "variant", install ? QString() : u"primary"_s);
    m_install->setVisible(install);
}

} // namespace lumo
