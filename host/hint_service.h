#pragma once

#include <QObject>

#include "host/hint_card.h"

#include <QTimer>

#include <memory>

namespace lumo {

class HintOverlay;
class HostChannel;
namespace platform {
class KeyState;
class NativeDesktop;
} // namespace platform

// The shortcut hint: "setHint", "hintVisible", "hintTestModifier", the hint tick, the overlay and
// its events ("hintAction", "disableHint").
//
// The tick is the same logic as on a platform that polls key states every 45 ms, but it only
// runs while a watched key is down: a key going down or up runs it at once, and the 45 ms timer
// keeps it going while something is held. An idle process is never woken by it.
class HintService : public QObject {
public:
    static constexpr int kTickMillis = 45;

    // owner: the main window, which owns the card's window.
    HintService(HostChannel& channel, platform::NativeDesktop& desktop, QWidget& owner,
                bool integrationTest);
    ~HintService();

    // Hide the overlay now; it stays hidden until the modifier key has been seen released.
    void hideUntilRelease();
    bool visible() const;
    // The card, once "setHint" created it (for tests and benchmarks).
    HintCard* card() const { return m_overlay.get(); }
    // The card as the toolkit's window, where the platform shows it that way.
    HintOverlay* overlay() const;

    // One tick: dismissal shortcut edge, then the overlay's visibility.
    void tick();

private:
    void configure(int modifierKey, int disableKey, int disableModifiers, QList<HintEntry> entries);
    // A tick and whether the next one is needed, on one reading of the keys.
    void tickAndKeepTicking();
    void tick(const platform::KeyState& keys);
    bool modifierPressed(const platform::KeyState& keys) const;
    bool dismissalDown(const platform::KeyState& keys) const;
    void keepTicking(const platform::KeyState& keys);

    HostChannel& m_channel;
    platform::NativeDesktop& m_desktop;
    QWidget& m_owner;
    bool m_integrationTest;

    bool m_configured = false; // "setHint" was called at least once
    std::unique_ptr<HintCard> m_overlay;
    int m_modifierKey = 0;
    int m_disableKey = 0;
    int m_disableModifiers = 0;
    bool m_dismissalHeld = false;
    bool m_suppressed = false;
    bool m_testOverride = false;
    bool m_testValue = false;
    QTimer m_timer;
};

} // namespace lumo
