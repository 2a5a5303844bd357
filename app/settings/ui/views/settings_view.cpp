#include "app/settings/ui/views/settings_view.h"

#include "app/desktop/desktop_controller.h"
#include "app/settings/settings_actions.h"
#include "app/settings/ui/settings_parts.h"
#include "app/settings/ui/shortcut_editor.h"
#include "app/theme/ui/glass_switch.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {

SettingsView::SettingsView(SettingsActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_cards(new QVBoxLayout(this)) {
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(14);
    connect(&m_actions, &SettingsActions::changed, this, &SettingsView::showAll);
}

void SettingsView::showState() {
    showAll();
}

void SettingsView::showAll() {
    const DesktopPreferences& draft = m_actions.draft();
    for (const auto& [toggle, flag] : m_switches) {
        toggle->setChecked(draft.*flag);
    }
    for (const auto& [editor, shortcut] : m_editors) {
        editor->setShortcut(draft.*shortcut);
    }
    const auto& status = m_actions.inputs().desktop->statusMessage();
    for (QLabel* line : m_statusLines) {
        line->setText(status.value_or(QString()));
        line->setVisible(status.has_value());
    }
    refresh();
}

GlassSwitch* SettingsView::draftSwitch(const QString& title, const QString& subtitle,
                                       bool DesktopPreferences::*flag, const QString& objectName,
                                       QVBoxLayout* column) {
    auto* toggle = switchRow(title, subtitle, m_actions.draft().*flag, objectName, column);
    connect(toggle, &GlassSwitch::clicked, this, [this, flag](bool on) {
        m_actions.updateDraft([flag, on](DesktopPreferences& d) { d.*flag = on; });
    });
    m_switches.append({toggle, flag});
    return toggle;
}

ShortcutEditor* SettingsView::draftShortcut(Shortcut DesktopPreferences::*shortcut,
                                            const QString& objectName, QVBoxLayout* column) {
    auto* editor = new ShortcutEditor(m_actions.draft().*shortcut, column->parentWidget());
    editor->setObjectName(objectName);
    connect(editor, &ShortcutEditor::changed, this, [this, shortcut](const Shortcut& changed) {
        m_actions.updateDraft([&](DesktopPreferences& d) { d.*shortcut = changed; });
    });
    column->addWidget(editor);
    m_editors.append({editor, shortcut});
    return editor;
}

void SettingsView::addStatusLine(QVBoxLayout* column) {
    QLabel* line = noteLine(QString(), column, u"error"_s);
    line->setObjectName(u"settingsDesktopStatus"_s);
    m_statusLines.append(line);
}

} // namespace lumo
