#include "host/system_service.h"

#include "channel/channel_names.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"
#include "host/platform/system_clock.h"

using namespace Qt::StringLiterals;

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
    channel.addMethod(channel::method::kSetClipboardWatch, [&desktop](const QVariant& argument,
                                                                      Responder respond) {
        if (!arg::isBool(argument)) {
            respond(HostChannel::invalidArgs(u"Invalid clipboard watch flag"_s));
            return;
        }
        if (!desktop.watchClipboard(argument.toBool())) {
            respond(ChannelReply::error(channel::error::kClipboardWatchUnavailable,
                                        u"Clipboard changes cannot be announced"_s));
            return;
        }
        respond(ChannelReply::success(true));
    });
    QObject::connect(&desktop, &platform::NativeDesktop::clipboardChanged, &channel,
                     [&channel] { channel.sendEvent(channel::event::kClipboardChanged); });
    QObject::connect(&desktop, &platform::NativeDesktop::clipboardWatchLost, &channel,
                     [&channel] { channel.sendEvent(channel::event::kClipboardWatchLost); });
    channel.addMethod(channel::method::kClipboardText, [&desktop](const QVariant& argument,
                                                                  Responder respond) {
        if (!arg::isInt32(argument) || argument.toInt() < 0) {
            respond(HostChannel::invalidArgs(u"Invalid clipboard text limit"_s));
            return;
        }
        // Answered from the event loop once the owner has sent everything.
        desktop.fetchClipboardText(
            argument.toInt(), [respond = std::move(respond)](std::optional<QByteArray> bytes) {
                respond(ChannelReply::success(bytes ? QVariant(std::move(*bytes)) : QVariant()));
            });
    });
}

} // namespace lumo
