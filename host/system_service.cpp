#include "host/system_service.h"

#include "channel/channel_names.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"
#include "host/platform/system_clock.h"

namespace lumo {

SystemService::SystemService(HostChannel& channel, platform::NativeDesktop& desktop) {
    using Responder = DesktopChannel::Responder;
    channel.addMethod(channel::method::kSystemUptimeMillis, [](const QVariant&, Responder respond) {
        respond(ChannelReply::success(QVariant::fromValue<qint64>(platform::systemUptimeMillis())));
    });
    channel.addMethod(channel::method::kClipboardRevision, [&desktop](const QVariant&,
                                                                      Responder respond) {
        respond(ChannelReply::success(QVariant::fromValue<qint64>(desktop.clipboardRevision())));
    });
}

} // namespace lumo
