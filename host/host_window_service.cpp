#include "host/host_window_service.h"

#include "channel/channel_names.h"
#include "host/host_channel.h"
#include "host/host_window.h"
#include "host/platform/native_desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

QScreen* screenOf(const HostWindow& window) {
    // The screen nearest the window: the one holding its centre, else the one Qt placed it on.
    if (QScreen* screen = QGuiApplication::screenAt(window.geometry().center())) {
        return screen;
    }
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

} // namespace

QVariantMap HostWindowService::cursorReply(QPointF physical, qreal scale) {
    return {
        {u"x"_s, physical.x() / scale},
        {u"y"_s, physical.y() / scale},
        {u"scale"_s, double(scale)},
    };
}

QVariantMap HostWindowService::quickBoundsReply(const QRect& physicalWork, qreal scale) {
    const double top = physicalWork.y() / scale;
    const double bottom = (double(physicalWork.y()) + physicalWork.height()) / scale;
    const double height = std::min(bottom - top, 350.0);
    return {
        {u"x"_s, physicalWork.x() / scale},
        {u"y"_s, bottom - height},
        {u"width"_s, physicalWork.width() / scale},
        {u"height"_s, height},
    };
}

HostWindowService::HostWindowService(HostChannel& channel, HostWindow& window,
                                     platform::NativeDesktop& desktop)
    : m_channel(channel)
    , m_window(window) {
    using Responder = DesktopChannel::Responder;
    channel.addMethod(channel::method::kShowWindow, [this](const QVariant&, Responder respond) {
        m_window.showAndRaise();
        respond(ChannelReply::success());
    });
    channel.addMethod(channel::method::kHideWindow, [this](const QVariant&, Responder respond) {
        m_window.hide();
        respond(ChannelReply::success());
    });
    channel.addMethod(channel::method::kSetCloseHandling,
                      [this](const QVariant&, Responder respond) {
                          m_window.enableCloseHandling();
                          respond(ChannelReply::success());
                      });
    channel.addMethod(channel::method::kCursorPosition, [this, &desktop](const QVariant&,
                                                                         Responder respond) {
        if (desktop.readsPhysicalMetrics()) {
            const auto reading = desktop.cursor(m_window);
            respond(reading ? ChannelReply::success(cursorReply(reading->physical, reading->scale))
                            : ChannelReply::success());
            return;
        }
        // Qt's positions are already logical: physical pixels divided by the screen's scale.
        const QPoint position = QCursor::pos();
        QScreen* screen = QGuiApplication::screenAt(position);
        if (!screen) {
            screen = screenOf(m_window);
        }
        if (!screen) {
            respond(ChannelReply::success());
            return;
        }
        respond(ChannelReply::success(QVariantMap{
            {u"x"_s, double(position.x())},
            {u"y"_s, double(position.y())},
            {u"scale"_s, screen->devicePixelRatio()},
        }));
    });
    channel.addMethod(channel::method::kQuickBounds, [this, &desktop](const QVariant&,
                                                                      Responder respond) {
        if (desktop.readsPhysicalMetrics()) {
            const auto reading = desktop.workArea(m_window);
            respond(ChannelReply::success(
                reading
                    ? quickBoundsReply(reading->physical, reading->scale)
                    : quickBoundsReply(QRect(0, 0, HostWindow::kWidth, HostWindow::kHeight), 1)));
            return;
        }
        QScreen* screen = screenOf(m_window);
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
        const double height = std::min(double(work.height()), 350.0);
        const double bottom = double(work.y()) + work.height();
        respond(ChannelReply::success(QVariantMap{
            {u"x"_s, double(work.x())},
            {u"y"_s, bottom - height},
            {u"width"_s, double(work.width())},
            {u"height"_s, height},
        }));
    });

    // The channel outlives the window, so these need no service.
    QObject::connect(&window, &HostWindow::closeRequested, &channel,
                     [&channel] { channel.sendEvent(channel::event::kClose); });
    QObject::connect(&window, &HostWindow::minimized, &channel,
                     [&channel] { channel.sendEvent(channel::event::kMinimize); });
    QObject::connect(&window, &HostWindow::deactivated, &channel,
                     [&channel] { channel.sendEvent(channel::event::kBlur); });
}

void HostWindowService::handleShowRequest() {
    m_window.showAndRaise();
    m_channel.sendEvent(channel::event::kShow);
}

} // namespace lumo
