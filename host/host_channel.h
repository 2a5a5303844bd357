#pragma once

#include "channel/desktop_channel.h"

#include <QHash>

#include <functional>

namespace lumo {

// The host's side of the desktop channel: a table of methods, each answering exactly once, and
// the way out for events. It knows no service; services register their methods on it.
class HostChannel : public DesktopChannel {
    Q_OBJECT
public:
    // Validates the argument and answers through respond, now or later on this object's thread.
    using Handler = std::function<void(const QVariant& argument, Responder respond)>;

    using DesktopChannel::DesktopChannel;

    void call(const QString& method, const QVariant& argument, Responder respond) override;

    // Sends an event to the application; no reply. Call it on this object's thread only.
    void sendEvent(const QString& name, const QVariant& argument = {});

    void addMethod(const QString& method, Handler handler);
    // Drops every method (the services are going); later calls are not implemented.
    void clearMethods() { m_methods.clear(); }

    // Shorthands for the usual replies.
    static ChannelReply invalidArgs(const QString& message);

private:
    QHash<QString, Handler> m_methods;
};

// Readers of the argument types the host insists on; each tells the exact channel type apart
// (an int32 is not an int64, a string is not bytes).
namespace arg {
bool isBool(const QVariant& value);
bool isInt32(const QVariant& value);
bool isString(const QVariant& value);
bool isBytes(const QVariant& value);
bool isList(const QVariant& value);
bool isMap(const QVariant& value);
// A shortcut as the channel gives it: a virtual-key code 1-255 with a modifier set 1-15, or 0
// and 0 for none.
bool isShortcut(int key, int modifiers);
} // namespace arg

} // namespace lumo
