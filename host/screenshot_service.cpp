#include "host/screenshot_service.h"

#include "channel/channel_names.h"
#include "host/hint_service.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"
#include "host/region_capture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace lumo {

ScreenshotService::ScreenshotService(HostChannel& channel, platform::NativeDesktop& desktop,
                                     HintService& hint)
    : m_hint(hint) {
    using Responder = DesktopChannel::Responder;
    channel.addMethod(
        channel::method::kStartScreenshot, [this, &desktop](const QVariant&, Responder respond) {
            m_hint.hideUntilRelease();
            if (const auto started = desktop.launchSystemCapture()) {
                // Only Windows has a system tool, and this is its wording.
                respond(*started ? ChannelReply::success()
                                 : ChannelReply::error(channel::error::kCaptureUnavailable,
                                                       u"Windows 截图工具无法启动"_s));
                return;
            }
            if (m_capture) {
                m_capture->raise();
                respond(ChannelReply::success());
                return;
            }
            QRect geometry;
            const auto frozen = RegionCapture::grabScreens(&geometry);
            if (!frozen || frozen->isNull()) {
                respond(ChannelReply::error(channel::error::kCaptureUnavailable,
                                            u"无法读取屏幕画面，截图工具无法启动"_s));
                return;
            }
            m_capture = new RegionCapture(*frozen, geometry);
            connect(m_capture, &RegionCapture::captured, this, [](const QImage& region) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                region.save(&buffer, "PNG");
                auto* data = new QMimeData;
                data->setData(u"image/png"_s, png);
                QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
            });
            m_capture->start();
            respond(ChannelReply::success());
        });
}

ScreenshotService::~ScreenshotService() {
    delete m_capture;
}

} // namespace lumo
