#include "host/hint_service.h"

#include "channel/channel_names.h"
#include "host/hint_overlay.h"
#include "host/host_channel.h"
#include "host/platform/native_desktop.h"

#include <QVariantList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkAlt = 0x12;
constexpr int kVkLeftWin = 0x5B;
constexpr int kVkRightWin = 0x5C;

int modifierKeyOf(const QString& name) {
    if (name == u"Ctrl"_s)
        return kVkControl;
    if (name == u"Alt"_s)
        return kVkAlt;
    if (name == u"Shift"_s)
        return kVkShift;
    if (name == u"Win"_s)
        return kVkLeftWin;
    return 0; // "" (or anything else) switches the hint off
}

} // namespace

HintService::HintService(HostChannel& channel, platform::NativeDesktop& desktop, QWidget& owner,
                         bool integrationTest)
    : m_channel(channel)
    , m_desktop(desktop)
    , m_owner(owner)
    , m_integrationTest(integrationTest) {
    using Responder = DesktopChannel::Responder;
    m_timer.setInterval(kTickMillis);
    QObject::connect(&m_timer, &QTimer::timeout, this, &HintService::tickAndKeepTicking);
    QObject::connect(&m_desktop, &platform::NativeDesktop::keysChanged, this,
                     &HintService::tickAndKeepTicking);

    channel.addMethod(
        channel::method::kSetHint, [this](const QVariant& argument, Responder respond) {
            if (!arg::isMap(argument)) {
                respond(HostChannel::invalidArgs(u"Missing hint settings"_s));
                return;
            }
            const QVariantMap map = argument.toMap();
            const QVariant modifier = map.value(u"modifier"_s);
            const QVariant entries = map.value(u"entries"_s);
            const QVariant disableKey = map.value(u"disableKey"_s);
            const QVariant disableModifiers = map.value(u"disableModifiers"_s);
            if (!arg::isString(modifier) || !arg::isList(entries) || !arg::isInt32(disableKey) ||
                !arg::isInt32(disableModifiers)) {
                respond(HostChannel::invalidArgs(u"Invalid hint settings"_s));
                return;
            }
            if (!arg::isShortcut(disableKey.toInt(), disableModifiers.toInt())) {
                respond(HostChannel::invalidArgs(u"Invalid hint dismissal shortcut"_s));
                return;
            }
            QList<HintEntry> rows;
            for (const QVariant& entry : entries.toList()) {
                if (!arg::isMap(entry)) {
                    continue;
                }
                const QVariantMap fields = entry.toMap();
                const QVariant id = fields.value(u"id"_s);
                const QVariant label = fields.value(u"label"_s);
                if (!arg::isString(id) || !arg::isString(label)) {
                    continue;
                }
                // A label that is not valid Unicode text is shown empty.
                const QString text = label.toString();
                rows.append({id.toString(), text.isValidUtf16() ? text : QString()});
            }
            configure(modifierKeyOf(modifier.toString()), disableKey.toInt(),
                      disableModifiers.toInt(), std::move(rows));
            respond(ChannelReply::success());
        });

    channel.addMethod(channel::method::kHintVisible, [this](const QVariant&, Responder respond) {
        respond(ChannelReply::success(visible()));
    });

    channel.addMethod(channel::method::kHintTestModifier,
                      [this](const QVariant& argument, Responder respond) {
                          if (!m_integrationTest || !m_configured || !arg::isBool(argument)) {
                              respond(ChannelReply::error(channel::error::kInvalidTest,
                                                          u"Hint test is unavailable"_s));
                              return;
                          }
                          m_testValue = argument.toBool();
                          m_testOverride = true;
                          tick();
                          respond(ChannelReply::success());
                      });
}

HintService::~HintService() {
    m_timer.stop();
    m_desktop.watchKeys({});
}

bool HintService::visible() const {
    return m_overlay && m_overlay->isShown();
}

HintOverlay* HintService::overlay() const {
    return dynamic_cast<HintOverlay*>(m_overlay.get());
}

void HintService::configure(int modifierKey, int disableKey, int disableModifiers,
                            QList<HintEntry> entries) {
    m_configured = true;
    if (m_overlay) {
        m_overlay->hideCard();
    }
    m_modifierKey = modifierKey;
    m_disableKey = disableKey;
    m_disableModifiers = disableModifiers;
    m_suppressed = false;
    // The window exists once there is something to show; from then on it holds the entries.
    if (!entries.isEmpty() && m_modifierKey != 0) {
        if (!m_overlay) {
            m_overlay = createHintCard(m_desktop, m_owner);
            m_overlay->onRowClicked = [this](int row) {
                hideUntilRelease();
                const QList<HintEntry>& rows = m_overlay->entries();
                const QString id = row < rows.size() ? rows[row].id : QString();
                if (!id.isEmpty()) {
                    m_channel.sendEvent(channel::event::kHintAction, id);
                }
            };
        }
    }
    if (m_overlay) {
        m_overlay->setContent(std::move(entries), m_modifierKey);
    }

    QList<int> watched;
    if (m_modifierKey != 0) {
        watched.append(m_modifierKey);
    }
    if (m_disableKey != 0) {
        watched.append(m_disableKey);
        if (m_disableModifiers & channel::kModifierAlt)
            watched.append(kVkAlt);
        if (m_disableModifiers & channel::kModifierControl)
            watched.append(kVkControl);
        if (m_disableModifiers & channel::kModifierShift)
            watched.append(kVkShift);
        if (m_disableModifiers & channel::kModifierWin)
            watched << kVkLeftWin << kVkRightWin;
    }
    m_desktop.watchKeys(watched);
    keepTicking(m_desktop.keyState());
}

// Every key asked about here is one configure watches.
bool HintService::modifierPressed(const platform::KeyState& keys) const {
    if (m_testOverride) {
        return m_testValue;
    }
    return keys.isDown(m_modifierKey);
}

bool HintService::dismissalDown(const platform::KeyState& keys) const {
    if (m_disableKey < 1 || !keys.isDown(m_disableKey)) {
        return false;
    }
    const int bits = m_disableModifiers;
    return (!(bits & channel::kModifierAlt) || keys.isDown(kVkAlt)) &&
           (!(bits & channel::kModifierControl) || keys.isDown(kVkControl)) &&
           (!(bits & channel::kModifierShift) || keys.isDown(kVkShift)) &&
           (!(bits & channel::kModifierWin) || keys.isDown(kVkLeftWin) || keys.isDown(kVkRightWin));
}

void HintService::tickAndKeepTicking() {
    const platform::KeyState keys = m_desktop.keyState();
    tick(keys);
    keepTicking(keys);
}

void HintService::tick() {
    tick(m_desktop.keyState());
}

void HintService::tick(const platform::KeyState& keys) {
    if (!m_configured) {
        return;
    }
    const bool dismissal = dismissalDown(keys);
    if (dismissal && !m_dismissalHeld) {
        m_dismissalHeld = true;
        if (m_overlay) {
            m_overlay->hideCard();
        }
        m_suppressed = true;
        m_channel.sendEvent(channel::event::kDisableHint);
        return;
    }
    m_dismissalHeld = dismissal;

    bool desired = false;
    if (m_modifierKey != 0 && m_overlay && !m_overlay->entries().isEmpty()) {
        if (modifierPressed(keys)) {
            if (m_suppressed) {
                return;
            }
            desired = true;
        } else {
            m_suppressed = false;
        }
    } else {
        m_suppressed = false;
    }
    if (desired == visible()) {
        return;
    }
    if (!desired) {
        m_overlay->hideCard();
        return;
    }
    m_overlay->showOnPrimaryScreen();
}

void HintService::hideUntilRelease() {
    if (m_overlay) {
        m_overlay->hideCard();
    }
    m_suppressed = true;
    // Without a watched key down no tick would come to see the release: see it now.
    keepTicking(m_desktop.keyState());
}

void HintService::keepTicking(const platform::KeyState& keys) {
    if (keys.anyWatchedDown()) {
        if (!m_timer.isActive()) {
            m_timer.start();
        }
        return;
    }
    m_timer.stop();
    if (m_suppressed && !m_testOverride) {
        tick(keys);
    }
}

} // namespace lumo
