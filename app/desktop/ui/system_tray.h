#pragma once

#include "app/desktop/tray_service.h"

#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace lumo {

// The tray service on QSystemTrayIcon. Set-up fails when the desktop has no notification area
// (QSystemTrayIcon would still claim to be visible there).
class SystemTray : public TrayService {
    Q_OBJECT
public:
    // The icon drawn for the tray, from the application's resources.
    static QString iconPath();
    // The tray's context menu in the glass theme: one action per item, named by its key.
    static std::unique_ptr<QMenu> buildMenu(const QList<TrayMenuItem>& items);

    explicit SystemTray(QObject* parent = nullptr);
    ~SystemTray() override;

    void setUp(const QString& tooltip, const QList<TrayMenuItem>& menu) override;
    void remove() override;

    // For tests: the icon and its menu while set up.
    QSystemTrayIcon* icon() const { return m_icon.get(); }
    QMenu* menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace lumo
