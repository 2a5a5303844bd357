#pragma once

#include "channel/desktop_channel.h"

#include <QHash>

#include <functional>

namespace lumo {

class HostWindow;

// The host's side of the desktop channel: validates each call's argument and answers it, exactly
// once. Unknown methods get the not-implemented reply.
class HostChannel : public DesktopChannel {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariant& argument, Responder respond)>;

    HostChannel(HostWindow& window, QObject* parent = nullptr);

    void call(const QString& method, const QVariant& argument, Responder respond) override;

    // Sends an event to the application; no reply.
    void sendEvent(const QString& name, const QVariant& argument = {});

    // Services of other parts of the host add their methods here.
    void addMethod(const QString& method, Handler handler);

private:
    HostWindow& m_window;
    QHash<QString, Handler> m_methods;
};

} // namespace lumo
