#include "app/desktop/hint_boot_pause.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/store/clip_store.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <cstdlib>

namespace lumo {
namespace {

std::optional<qint64> parseMillis(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

Task<std::optional<qint64>> HintBootPause::bootEpochMillis(DesktopChannel& channel) {
    QVariant uptime;
    try {
        auto asking = channel.invoke(channel::method::kSystemUptimeMillis);
        uptime = co_await asking;
    } catch (const ChannelNotImplemented&) {
        co_return std::nullopt;
    }
    qint64 millis = -1;
    switch (uptime.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        millis = uptime.toLongLong();
        break;
    case QMetaType::Double:
        millis = static_cast<qint64>(uptime.toDouble());
        break;
    default:
        break;
    }
    if (millis < 0) {
        co_return std::nullopt;
    }
    co_return Clock::nowMillis() - millis;
}

Task<bool> HintBootPause::readStored(ClipStore& store, DesktopChannel& channel) {
    auto reading = store.setting(QString::fromUtf16(kSettingKey));
    const std::optional<qint64> stored = parseMillis(co_await reading);
    if (!stored) {
        co_return false;
    }
    auto asking = bootEpochMillis(channel);
    const std::optional<qint64> boot = co_await asking;
    if (!boot) {
        co_return false;
    }
    if (std::llabs(*boot - *stored) <= kBootTolerance) {
        co_return true;
    }
    // The computer was restarted since the pause.
    auto clearing = store.setSetting(QString::fromUtf16(kSettingKey), QString());
    co_await clearing;
    co_return false;
}

} // namespace lumo
