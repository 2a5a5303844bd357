#include "host/outside_click_service.h"

#include "channel/channel_names.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace lumo {

OutsideClickService::OutsideClickService(HostChannel& channel, platform::NativeDesktop& desktop,
                                         QWidget& window)
    : m_channel(channel)
    , m_desktop(desktop)
    , m_window(window) {
    using Responder = DesktopChannel::Responder;
    channel.addMethod(channel::method::kSetQuickOutsideClick,
                      [this](const QVariant& argument, Responder respond) {
                          if (!arg::isBool(argument)) {
                              respond(HostChannel::invalidArgs(u"Expected outside-click state"_s));
                              return;
                          }
                          if (!argument.toBool()) {
                              remove();
                              respond(ChannelReply::success());
                              return;
                          }
                          m_reported = false;
                          if (!m_armed) {
                              m_armed = m_desktop.watchButtonPresses(true);
                              if (!m_armed) {
                                  respond(ChannelReply::error(channel::error::kMouseHookUnavailable,
                                                              u"Cannot monitor outside clicks"_s));
                                  return;
                              }
                          }
                          respond(ChannelReply::success());
                      });
    connect(&desktop, &platform::NativeDesktop::buttonPressed, this, &OutsideClickService::pressed);
}

OutsideClickService::~OutsideClickService() {
    // The watch ends with the main window.
    remove();
}

void OutsideClickService::remove() {
    if (m_armed) {
        m_desktop.watchButtonPresses(false);
        m_armed = false;
    }
    m_reported = false;
}

void OutsideClickService::pressed(QPoint position) {
    if (!m_armed || m_reported || !m_window.isVisible()) {
        return;
    }
    // The client area in screen coordinates; the frame counts as outside.
    const QRect client(m_window.mapToGlobal(QPoint(0, 0)), m_window.size());
    if (!client.contains(position)) {
        m_reported = true;
        m_channel.sendEvent(channel::event::kQuickOutsideClick);
    }
}

} // namespace lumo
