#pragma once

#include "app/desktop/shortcut.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;

namespace lumo {

// Edits one global shortcut: toggle chips "Ctrl", "Alt", "Shift", "Win" for its modifiers and a
// drop-down of the key alphabet (Shortcut::keys). Every change emits the shortcut with that one
// part changed.
class ShortcutEditor : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutEditor(const Shortcut& shortcut, QWidget* parent = nullptr);

    const Shortcut& shortcut() const { return m_shortcut; }
    // Shows another shortcut in place (the chips and the key keep their focus); emits nothing.
    void setShortcut(const Shortcut& shortcut);
    QPushButton* chip(const QString& name) const;
    QComboBox* keyBox() const { return m_key; }

Q_SIGNALS:
    void changed(const lumo::Shortcut& shortcut);

private:
    void emitWith(const std::function<void(Shortcut&)>& edit);
    void showKey();

    Shortcut m_shortcut;
    QList<QPushButton*> m_chips;
    QComboBox* m_key = nullptr;
};

} // namespace lumo
