#pragma once

#include "app/core/async.h"

#include <QObject>
#include <QString>

namespace lumo {

class DesktopChannel;

// The login start-up entry as the host reports it ("startupInfo"), and its changes
// ("startupSet"). Emits changed() after every change of its state.
class LoginStartup : public QObject {
    Q_OBJECT
public:
    static constexpr char16_t kInfoMissing[] = u"无法读取 Windows 启动项";
    static constexpr char16_t kNotTaken[] = u"系统未启用此设置，请检查系统登录项权限";

    explicit LoginStartup(DesktopChannel& channel, QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    bool registered() const { return m_registered; }
    bool blocked() const { return m_blocked; }
    bool showOnLogin() const { return m_showOnLogin; }
    const QString& target() const { return m_target; }

    // Reads the entry afresh; a missing answer is a FormatError.
    Task<> refresh();
    // Writes the entry and reads it back; an entry the system did not take is a FormatError.
    Task<> set(bool enabled);
    // Whether a login start shows the window; rewrites an enabled entry, restoring the previous
    // mode when that fails.
    Task<> setMode(bool showOnLogin);

Q_SIGNALS:
    void changed();

private:
    DesktopChannel& m_channel;
    bool m_enabled = false;
    bool m_registered = false;
    bool m_blocked = false;
    bool m_showOnLogin = true;
    QString m_target;
};

} // namespace lumo
