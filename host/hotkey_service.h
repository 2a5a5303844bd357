#pragma once

#include <QObject>

#include <array>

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

private:
    void ungrabAll();
    bool grab(const Set& set);

    HostChannel& m_channel;
    platform::NativeDesktop& m_desktop;
    HintService& m_hint;
    Set m_registered{}; // the set of the last successful "setHotkeys" (all empty before)
};

} // namespace lumo
