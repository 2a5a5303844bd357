#include "app/settings/ui/shortcut_editor.h"

#include "app/theme/ui/glass_combo_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace lumo {

ShortcutEditor::ShortcutEditor(const Shortcut& shortcut, QWidget* parent)
    : QWidget(parent)
    , m_shortcut(shortcut) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    struct Part {
        QString name;
        bool Shortcut::*flag;
    };
    const QList<Part> parts{{u"Ctrl"_s, &Shortcut::control},
                            {u"Alt"_s, &Shortcut::alt},
                            {u"Shift"_s, &Shortcut::shift},
                            {u"Win"_s, &Shortcut::meta}};
    for (const Part& part : parts) {
        auto* chip = new QPushButton(part.name, this);
        chip->setObjectName(u"shortcutChip-"_s + part.name);
        chip->setProperty("variant", u"chip"_s);
        chip->setCheckable(true);
        chip->setChecked(m_shortcut.*part.flag);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAccessibleName(part.name);
        const auto flag = part.flag;
        connect(chip, &QPushButton::clicked, this,
                [this, flag](bool on) { emitWith([flag, on](Shortcut& s) { s.*flag = on; }); });
        m_chips.append(chip);
        row->addWidget(chip);
    }
    auto* plus = new QWidget(this);
    plus->setFixedWidth(4);
    row->addWidget(plus);
    m_key = new GlassComboBox(this);
    m_key->setObjectName(u"shortcutKey"_s);
    m_key->setAccessibleName(u"按键"_s);
    m_key->setCursor(Qt::PointingHandCursor);
    m_key->addItems(Shortcut::keys());
    showKey();
    m_key->setMaxVisibleItems(12);
    connect(m_key, &QComboBox::activated, this, [this](int index) {
        const QString key = m_key->itemText(index);
        emitWith([key](Shortcut& s) { s.key = key; });
    });
    row->addWidget(m_key);
    row->addStretch(1);
}

void ShortcutEditor::setShortcut(const Shortcut& shortcut) {
    if (shortcut == m_shortcut) {
        return;
    }
    m_shortcut = shortcut;
    const QList<bool> flags{m_shortcut.control, m_shortcut.alt, m_shortcut.shift, m_shortcut.meta};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(flags[i]);
    }
    showKey();
}

void ShortcutEditor::showKey() {
    // A stored key outside the alphabet is still shown as it is, as the last item.
    while (m_key->count() > Shortcut::keys().size()) {
        m_key->removeItem(m_key->count() - 1);
    }
    if (!Shortcut::keys().contains(m_shortcut.key)) {
        m_key->addItem(m_shortcut.key);
    }
    m_key->setCurrentText(m_shortcut.key);
}

QPushButton* ShortcutEditor::chip(const QString& name) const {
    for (QPushButton* chip : m_chips) {
        if (chip->text() == name) {
            return chip;
        }
    }
    return nullptr;
}

void ShortcutEditor::emitWith(const std::function<void(Shortcut&)>& edit) {
    Shortcut next = m_shortcut;
    edit(next);
    if (next == m_shortcut) {
        return;
    }
    m_shortcut = next;
    Q_EMIT changed(m_shortcut);
}

} // namespace lumo
