#include "host/host_channel.h"

#include "host/host_window.h"
#include "host/platform/system_clock.h"

using namespace Qt::StringLiterals;

namespace lumo {

HostChannel::HostChannel(HostWindow& window, QObject* parent)
    : DesktopChannel(parent)
    , m_window(window) {
    addMethod(u"systemUptimeMillis"_s, [](const QVariant&, Responder respond) {
        respond(ChannelReply::success(QVariant::fromValue<qint64>(platform::systemUptimeMillis())));
    });
    addMethod(u"showWindow"_s, [this](const QVariant&, Responder respond) {
        m_window.showAndRaise();
        respond(ChannelReply::success());
    });
    addMethod(u"hideWindow"_s, [this](const QVariant&, Responder respond) {
        m_window.hide();
        respond(ChannelReply::success());
    });
    addMethod(u"setCloseHandling"_s, [this](const QVariant&, Responder respond) {
        m_window.enableCloseHandling();
        respond(ChannelReply::success());
    });
}

void HostChannel::addMethod(const QString& method, Handler handler) {
    m_methods.insert(method, std::move(handler));
}

void HostChannel::call(const QString& method, const QVariant& argument, Responder respond) {
    const auto it = m_methods.constFind(method);
    if (it == m_methods.constEnd()) {
        respond(ChannelReply::notImplemented());
        return;
    }
    (*it)(argument, std::move(respond));
}

void HostChannel::sendEvent(const QString& name, const QVariant& argument) {
    Q_EMIT eventReceived(name, argument);
}

} // namespace lumo
