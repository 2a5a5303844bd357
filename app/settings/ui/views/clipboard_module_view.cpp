#include "app/settings/ui/views/clipboard_module_view.h"

#include "app/settings/settings_actions.h"
#include "app/settings/settings_texts.h"
#include "app/settings/storage_bytes.h"
#include "app/settings/ui/settings_parts.h"
#include "app/settings/ui/shortcut_editor.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

ClipboardModuleView::ClipboardModuleView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"clipboardModuleView"_s);

    QVBoxLayout* records = sectionCard(u"剪切板记录"_s, u"sectionClipRecords"_s, cards());
    m_usage = noteLine(QString(), records, QString());
    m_usage->setObjectName(u"clipUsage"_s);
    m_pause = switchRow(u"暂停记录"_s, u"暂停期间不收集新内容；已有记录会保留，直到你手动恢复。"_s,
                        actions.paused().value_or(false), u"pauseSwitch"_s, records);
    connect(m_pause, &GlassSwitch::clicked, this,
            [this](bool on) { this->actions().setPaused(on); });

    QVBoxLayout* retention = sectionCard(u"保存期限"_s, u"sectionRetention"_s, cards());
    noteLine(
        u"按最后一次收集时间计算。收藏始终保留，不参与自动清理；取消收藏后按原收集时间判断是否过期。一个月按 30 天，一年按 365 天计算。"_s,
        retention);
    QList<QPair<QString, QVariant>> choices;
    for (const auto& choice : settings_texts::retentionChoices()) {
        choices.append({choice.label, choice.days});
    }
    m_retention =
        choiceRow(u"剪贴板保存时间"_s, choices, QVariant(), u"retentionChoice"_s, retention);
    connect(m_retention, &QComboBox::activated, this, [this](int index) {
        this->actions().setRetention(m_retention->itemData(index).toInt());
    });
    noteLine(
        u"运行时每分钟清理；关闭期间过期的记录会在下次启动时清理。此前导出的备份和迁移副本需要自行管理。"_s,
        retention);

    QVBoxLayout* cleanup = sectionCard(u"按需清理"_s, u"sectionCleanup"_s, cards());
    noteLine(u"查看剪切板内容与数据库文件占用，先预览本次清理的条数和容量，再确认执行。"_s,
             cleanup);
    auto* open = actionButton(u"查看占用并清理"_s, u"openCleanup"_s, cleanup->parentWidget());
    connect(open, &QPushButton::clicked, this, &ClipboardModuleView::cleanupRequested);
    auto* cleanupRow = buttonRow(cleanup);
    cleanupRow->addWidget(open);
    cleanupRow->addStretch(1);

    QVBoxLayout* quick = sectionCard(u"底部快捷栏"_s, u"sectionQuickBar"_s, cards());
    addStatusLine(quick);
    auto* heading = roleLabel(u"底部快捷栏快捷键"_s, QString(), quick->parentWidget());
    heading->setProperty("weight", u"strong"_s);
    quick->addWidget(heading);
    draftSwitch(u"启用底部快捷栏快捷键"_s, QString(), &DesktopPreferences::quickEnabled,
                u"quickSwitch"_s, quick);
    m_quickEditor = draftShortcut(&DesktopPreferences::quick, u"editorQuick"_s, quick);
    noteLine(
        u"这是剪切板插件的独立窗口。按同一快捷键显示 / 隐藏；点击记录或按 Enter 复制后收起，不改变 Lumo 主窗口。"_s,
        quick);
    noteLine(
        u"同一快捷键按一次隐藏，再按一次显示。窗口中也可按 Esc 隐藏。快捷键需包含 Ctrl、Alt 或 Win / Command。"_s,
        quick);
    auto* save =
        actionButton(u"保存底部快捷栏设置"_s, u"saveQuickBar"_s, quick->parentWidget(), true);
    connect(save, &QPushButton::clicked, this, [this] { this->actions().saveQuickBar(); });
    auto* saveRow = buttonRow(quick);
    saveRow->addWidget(save);
    saveRow->addStretch(1);
    showState();
}

void ClipboardModuleView::refresh() {
    const auto& usage = actions().usage();
    m_usage->setVisible(usage.has_value());
    if (usage) {
        m_usage->setText(u"当前 "_s + QString::number(usage->clipCount) + u" 条 · 内容约 "_s +
                         readableBytes(usage->clipBytes));
    }
    m_pause->setChecked(actions().paused().value_or(false));
    // The stored period: after a cancelled or refused change the drop-down goes back to it.
    const auto& days = actions().retentionDays();
    m_retention->setCurrentIndex(days ? m_retention->findData(*days) : -1);
    m_quickEditor->setVisible(actions().draft().quickEnabled);
}

} // namespace lumo
