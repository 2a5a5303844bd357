#include "app/settings/ui/views/general_view.h"

#include "app/desktop/desktop_controller.h"
#include "app/settings/settings_actions.h"
#include "app/settings/ui/settings_parts.h"
#include "app/theme/ui/page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

GeneralView::GeneralView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"generalView"_s);
    QVBoxLayout* column = sectionCard(u"快捷提示与窗口"_s, u"sectionShortcuts"_s, cards());
    QWidget* card = column->parentWidget();
    addStatusLine(column);
    draftSwitch(
        u"启用快捷功能提示"_s,
        u"长期设置：关闭并保存后，重启电脑也不会显示。启用时按住提示按键显示，松开后隐藏。"_s,
        &DesktopPreferences::hintEnabled, u"hintSwitch"_s, column);

    m_paused = partOf(column);
    QVBoxLayout* paused = columnOf(m_paused);
    noteLine(u"已在本次开机暂停提示。重启电脑后会自动恢复，也可以现在恢复。"_s, paused)
        ->setObjectName(u"hintPausedLine"_s);
    m_resume = actionButton(u"立即恢复快捷功能提示"_s, u"resumeHint"_s, m_paused);
    connect(m_resume, &QPushButton::clicked, this, [this] { this->actions().resumeHint(); });
    auto* resumeRow = buttonRow(paused);
    resumeRow->addWidget(m_resume);
    resumeRow->addStretch(1);

    m_hintOn = partOf(column);
    QVBoxLayout* on = columnOf(m_hintOn);
    QList<QPair<QString, QVariant>> modifiers;
    for (const QString& m : DesktopPreferences::hintModifiers()) {
        modifiers.append({m, m});
    }
    m_modifier =
        choiceRow(u"提示按键"_s, modifiers, actions.draft().hintModifier, u"hintModifier"_s, on);
    connect(m_modifier, &QComboBox::activated, this, [this](int index) {
        const QString value = m_modifier->itemData(index).toString();
        this->actions().updateDraft([value](DesktopPreferences& d) { d.hintModifier = value; });
    });
    auto* heading = roleLabel(u"本次开机暂停提示快捷键"_s, QString(), m_hintOn);
    heading->setProperty("weight", u"strong"_s);
    on->addWidget(heading);
    noteLine(
        u"默认 Ctrl + Shift + H。玩游戏前按一次即可暂停弹窗；重启电脑后自动恢复，也可在此立即恢复。"_s,
        on);
    draftShortcut(&DesktopPreferences::hintDismiss, u"editorHintDismiss"_s, on);

    m_hintOff = noteLine(u"快捷功能提示将长期关闭。打开上方开关并保存，即可恢复。"_s, column);
    m_hintOff->setObjectName(u"hintOffLine"_s);

    draftSwitch(u"关闭按钮收进托盘"_s, u"继续在后台记录剪贴板；从托盘菜单选择“退出”才结束程序。"_s,
                &DesktopPreferences::closeToTray, u"closeToTraySwitch"_s, column);
    draftSwitch(u"最小化时收进托盘"_s, QString(), &DesktopPreferences::minimizeToTray,
                u"minimizeToTraySwitch"_s, column);
    auto* save = actionButton(u"保存快捷提示与窗口设置"_s, u"saveShortcuts"_s, card, true);
    connect(save, &QPushButton::clicked, this,
            [this] { this->actions().saveDraft(u"快捷提示与窗口设置已保存并生效"_s); });
    auto* row = buttonRow(column);
    row->addWidget(save);
    row->addStretch(1);
    showState();
}

void GeneralView::refresh() {
    const DesktopPreferences& draft = actions().draft();
    m_paused->setVisible(draft.hintEnabled && actions().inputs().desktop->hintPausedForBoot());
    m_resume->setEnabled(!actions().busy());
    m_hintOn->setVisible(draft.hintEnabled);
    m_hintOff->setVisible(!draft.hintEnabled);
    m_modifier->setCurrentIndex(m_modifier->findData(draft.hintModifier));
}

} // namespace lumo
