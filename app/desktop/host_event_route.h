#pragma once

#include <QString>
#include <QVariant>

namespace lumo {

// What a host event asks of the desktop controller. Hotkeys and the hint's entries become
// plug-in commands; window notifications become the controller's own handlers.
struct HostEventRoute {
    enum class Kind { None, Command, Show, Blur, Close, Minimize, DisableHint };

    Kind kind = Kind::None;
    QString pluginId;  // Command only
    QString commandId; // Command only
    const char* what = "";

    // "trayPress" and "toggle" route nowhere: the tray's own notification toggles, and the
    // toggle hotkey slot stays empty.
    static HostEventRoute of(const QString& name, const QVariant& argument);
};

} // namespace lumo
