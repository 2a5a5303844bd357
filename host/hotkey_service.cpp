#include "host/hotkey_service.h"

#include "channel/channel_names.h"
#include "host/hint_service.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QLatin1StringView kEvents[HotkeyService::kSlots] = {
    channel::event::kToggle,     channel::event::kQuick,
    channel::event::kScreenshot, channel::event::kScreenshotTranslate,
    channel::event::kNotepad,
};

// A missing value or one of another type than int32 reads as -1, which fails validation.
int readInt(const QVariantMap& map, QLatin1StringView key) {
    const QVariant value = map.value(key);
    return arg::isInt32(value) ? value.toInt() : -1;
}

} // namespace

HotkeyService::HotkeyService(HostChannel& channel, platform::NativeDesktop& desktop,
                             HintService& hint)
    : m_channel(channel)
    , m_desktop(desktop)
    , m_hint(hint) {
    using Responder = DesktopChannel::Responder;
    channel.addMethod(channel::method::kSetHotkeys,
                      [this](const QVariant& argument, Responder respond) {
                          auto checked = validate(argument);
                          if (auto* refusal = std::get_if<ChannelReply>(&checked)) {
                              respond(std::move(*refusal));
                              return;
                          }
                          const Set wanted = std::get<Set>(checked);
                          const auto grab = [this](int id, const Slot& slot) {
                              return m_desktop.grabHotkey(id, slot.key, slot.modifiers);
                          };
                          const auto ungrab = [this](int id) { m_desktop.ungrabHotkey(id); };
                          if (replace(wanted, m_registered, grab, ungrab)) {
                              m_registered = wanted;
                              respond(ChannelReply::success());
                              return;
                          }
                          respond(ChannelReply::error(channel::error::kHotkeyConflict,
                                                      u"快捷键已被其他程序占用，请更换组合"_s));
                      });

    QObject::connect(&m_desktop, &platform::NativeDesktop::hotkeyPressed, this, [this](int id) {
        const int slot = id - kFirstId;
        if (slot < 0 || slot >= kSlots || m_registered[slot].key < 1) {
            return;
        }
        m_hint.hideUntilRelease();
        m_channel.sendEvent(kEvents[slot]);
    });
}

HotkeyService::~HotkeyService() {
    ungrabAll();
}

void HotkeyService::ungrabAll() {
    for (int i = 0; i < kSlots; ++i) {
        m_desktop.ungrabHotkey(kFirstId + i);
    }
}

std::variant<HotkeyService::Set, ChannelReply> HotkeyService::validate(const QVariant& argument) {
    if (!arg::isMap(argument)) {
        return HostChannel::invalidArgs(u"Missing hotkey settings"_s);
    }
    const QVariantMap map = argument.toMap();
    Set wanted{};
    for (int i = 0; i < kSlots; ++i) {
        wanted[i] = {readInt(map, channel::kHotkeyKeys[i][0]),
                     readInt(map, channel::kHotkeyKeys[i][1])};
        if (!arg::isShortcut(wanted[i].key, wanted[i].modifiers)) {
            return HostChannel::invalidArgs(u"Invalid hotkey"_s);
        }
        for (int j = 0; j < i; ++j) {
            if (wanted[i].key > 0 && wanted[i] == wanted[j]) {
                return HostChannel::invalidArgs(u"快捷键不能重复"_s);
            }
        }
    }
    return wanted;
}

bool HotkeyService::replace(const Set& wanted, const Set& previous, const Grab& grab,
                            const Ungrab& ungrab) {
    const auto releaseAll = [&ungrab] {
        for (int i = 0; i < kSlots; ++i) {
            ungrab(kFirstId + i);
        }
    };
    // Every slot is tried even after a failure, as a unit.
    const auto grabAll = [&grab](const Set& set) {
        bool ok = true;
        for (int i = 0; i < kSlots; ++i) {
            if (set[i].key > 0 && !grab(kFirstId + i, set[i])) {
                ok = false;
            }
        }
        return ok;
    };
    releaseAll();
    if (grabAll(wanted)) {
        return true;
    }
    releaseAll();
    grabAll(previous); // all empty before the first success; failures are ignored
    return false;
}

} // namespace lumo
