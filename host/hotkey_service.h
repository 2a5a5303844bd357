#pragma once

#include "channel/desktop_channel.h"

#include <QObject>

#include <array>
#include <functional>
#include <variant>

namespace lumo {

class HintService;
class HostChannel;
namespace platform {
class NativeDesktop;
}

// Five global hotkey slots ("setHotkeys"): validated, then registered as a unit; when one cannot
// be registered, the last good set is restored. A fired slot hides the hint until its modifier is
// released and sends its event.
class HotkeyService : public QObject {
public:
    static constexpr int kSlots = 5;
    static constexpr int kFirstId = 0x6101;

    struct Slot {
        int key = 0;
        int modifiers = 0;
        bool operator==(const Slot&) const = default;
    };
    using Set = std::array<Slot, kSlots>;

    HotkeyService(HostChannel& channel, platform::NativeDesktop& desktop, HintService& hint);
    ~HotkeyService();

    // The set a "setHotkeys" argument asks for, or the reply that refuses it: slot by slot, its
    // own validity, then its equality with the slots before it.
    static std::variant<Set, ChannelReply> validate(const QVariant& argument);

    using Grab = std::function<bool(int id, const Slot& slot)>;
    using Ungrab = std::function<void(int id)>;
    // Replaces the registered set by wanted as a unit: every id is released, every non-empty slot
    // of wanted is tried (also after a failure); when one fails, every id is released again and
    // the previous set is registered again. True when wanted is in effect.
    static bool replace(const Set& wanted, const Set& previous, const Grab& grab,
                        const Ungrab& ungrab);

private:
    void ungrabAll();

    HostChannel& m_channel;
    platform::NativeDesktop& m_desktop;
    HintService& m_hint;
    Set m_registered{}; // the set of the last successful "setHotkeys" (all empty before)
};

} // namespace lumo
