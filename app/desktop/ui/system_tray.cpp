#include "app/desktop/ui/system_tray.h"

#include "app/core/errors.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace lumo {

QString SystemTray::iconPath() {
    return QStringLiteral(LUMO_TRAY_ICON);
}

SystemTray::SystemTray(QObject* parent)
    : TrayService(parent) {}

SystemTray::~SystemTray() {
    remove();
}

void SystemTray::setUp(const QString& tooltip, const QList<TrayMenuItem>& items) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        throw StateError(u"系统托盘不可用"_s);
    }
    QIcon image(iconPath());
    if (image.isNull()) {
        throw StateError(u"托盘图标无法读取"_s);
    }
    auto menu = std::make_unique<QMenu>();
    for (const TrayMenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator()->setEnabled(false);
            continue;
        }
        QAction* action = menu->addAction(item.label);
        action->setObjectName(item.key);
        connect(action, &QAction::triggered, this,
                [this, key = item.key] { Q_EMIT menuItemClicked(key); });
    }
    auto icon = std::make_unique<QSystemTrayIcon>(image);
    icon->setToolTip(tooltip);
    icon->setContextMenu(menu.get());
    connect(icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Every left button down counts; Qt names the second of two quick ones a
                // double click.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    Q_EMIT pressed();
                }
            });
    remove();
    m_menu = std::move(menu);
    m_icon = std::move(icon);
    m_icon->show();
}

void SystemTray::remove() {
    if (m_icon) {
        m_icon->hide();
        m_icon.reset();
    }
    m_menu.reset();
}

} // namespace lumo
