#include "app/settings/ui/views/notepad_module_view.h"

#include "app/settings/settings_actions.h"
#include "app/settings/storage_bytes.h"
#include "app/settings/ui/settings_parts.h"
#include "app/settings/ui/shortcut_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

NotepadModuleView::NotepadModuleView(SettingsActions& actions, QWidget* parent)
    : SettingsView(actions, parent) {
    setObjectName(u"notepadModuleView"_s);
    QVBoxLayout* column = sectionCard(u"记事本"_s, u"sectionNotepad"_s, cards());
    QWidget* card = column->parentWidget();
    noteLine(
        u"内容保存在本机；支持自动保存、搜索、标签、置顶和历史版本。云同步接口已预留，当前不会上传。"_s,
        column);
    m_usage = noteLine(QString(), column, QString());
    m_usage->setObjectName(u"noteUsage"_s);
    draftSwitch(u"启用记事本快捷键"_s, QString(), &DesktopPreferences::notepadEnabled,
                u"notepadSwitch"_s, column);
    m_editor = draftShortcut(&DesktopPreferences::notepad, u"editorNotepad"_s, column);
    auto* save = actionButton(u"保存记事本快捷键"_s, u"saveNotepad"_s, card, true);
    connect(save, &QPushButton::clicked, this,
            [this] { this->actions().saveDraft(u"记事本快捷键已保存"_s); });
    m_open = actionButton(u"打开记事本"_s, u"openNotepad"_s, card);
    connect(m_open, &QPushButton::clicked, this, [this] { this->actions().openNotepad(); });
    auto* row = buttonRow(column);
    row->addWidget(save);
    row->addWidget(m_open);
    row->addStretch(1);
    showState();
}

void NotepadModuleView::refresh() {
    const auto& usage = actions().usage();
    m_usage->setVisible(usage.has_value());
    if (usage) {
        m_usage->setText(u"当前 "_s + QString::number(usage->noteCount) +
                         u" 篇笔记 · 正文和历史约 "_s + readableBytes(usage->noteBytes));
    }
    m_editor->setVisible(actions().draft().notepadEnabled);
    m_open->setEnabled(actions().moduleEnabled(u"notepad"_s));
}

} // namespace lumo
