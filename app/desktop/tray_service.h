#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace lumo {

// One row of the tray icon's context menu. A separator has no key and cannot be clicked.
struct TrayMenuItem {
    QString key;
    QString label;
    bool separator = false;

    bool operator==(const TrayMenuItem&) const = default;
};

// The icon in the desktop's notification area, with its tooltip and context menu. The screens side
// implements it; a right click opens the menu there.
class TrayService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the icon with its tooltip and menu. Throws when the desktop has no tray to show it in.
    virtual void setUp(const QString& tooltip, const QList<TrayMenuItem>& menu) = 0;
    // Takes the icon off the tray.
    virtual void remove() = 0;

Q_SIGNALS:
    // Left mouse button down on the icon.
    void pressed();
    void menuItemClicked(const QString& key);
};

} // namespace lumo
