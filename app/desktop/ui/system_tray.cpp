#include "app/desktop/ui/system_tray.h"

#include "app/core/errors.h"
#include "app/theme/ui/glass_theme.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace lumo {

QString SystemTray::iconPath() {
    return QStringLiteral(LUMO_TRAY_ICON);
}

std::unique_ptr<QMenu> SystemTray::buildMenu(const QList<TrayMenuItem>& items) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(u"trayMenu"_s);
    // No themed window lies below the tray menu: it takes the theme itself.
    GlassTheme::themeMenu(menu.get());
    for (const TrayMenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator()->setEnabled(false);
            continue;
        }
        menu->addAction(item.label)->setObjectName(item.key);
    }
    return menu;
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
    auto menu = buildMenu(items);
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            connect(action, &QAction::triggered, this,
                    [this, key = action->objectName()] { Q_EMIT menuItemClicked(key); });
        }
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
