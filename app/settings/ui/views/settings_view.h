#pragma once

#include "app/desktop/desktop_preferences.h"

#include <QList>
#include <QPair>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace lumo {

class GlassSwitch;
class SettingsActions;
class ShortcutEditor;

// What every view of the settings screen shares: it shows the cards of one category or module
// over the screen's SettingsActions, is built once, and updates its controls in place whenever the
// actions report a change, so the keyboard focus stays where the user left it.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    // Shows the current state in the view's own controls; called after every change.
    virtual void refresh() {}
    // Call at the end of the view's constructor: shows the state for the first time.
    void showState();

    SettingsActions& actions() const { return m_actions; }
    // The view's column, where its cards go.
    QVBoxLayout* cards() const { return m_cards; }

    // A switch bound to a flag of the draft.
    GlassSwitch* draftSwitch(const QString& title, const QString& subtitle,
                             bool DesktopPreferences::*flag, const QString& objectName,
                             QVBoxLayout* column);
    // A shortcut editor bound to a shortcut of the draft.
    ShortcutEditor* draftShortcut(Shortcut DesktopPreferences::*shortcut, const QString& objectName,
                                  QVBoxLayout* column);
    // The desktop controller's status message, shown while it has one.
    void addStatusLine(QVBoxLayout* column);

private:
    void showAll();

    SettingsActions& m_actions;
    QVBoxLayout* m_cards;
    QList<QPair<GlassSwitch*, bool DesktopPreferences::*>> m_switches;
    QList<QPair<ShortcutEditor*, Shortcut DesktopPreferences::*>> m_editors;
    QList<QLabel*> m_statusLines;
};

} // namespace lumo
