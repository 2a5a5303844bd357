// X11 desktop facilities on a connection of their own, so that grabs and event selections on the
// root window never interfere with the toolkit's: XGrabKey for hotkeys, XInput2 raw key and button
// events for the key state and the outside-click watch, XFixes for clipboard owner changes.

#include "host/platform/native_desktop.h"
#include "host/platform/x11/selection_text_reader.h"
#include "host/platform/x11/xcb_reply.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QWidget>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace lumo::platform {
namespace {

// Keysyms of a Windows virtual-key code; empty when the key has no X counterpart here.
std::vector<xcb_keysym_t> keysymsOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') {
        return {xcb_keysym_t(XK_a + (vk - 'A'))};
    }
    if (vk >= '0' && vk <= '9') {
        return {xcb_keysym_t(XK_0 + (vk - '0'))};
    }
    if (vk >= 0x70 && vk <= 0x87) { // F1-F24
        return {xcb_keysym_t(XK_F1 + (vk - 0x70))};
    }
    if (vk >= 0x60 && vk <= 0x69) { // numeric keypad 0-9
        return {xcb_keysym_t(XK_KP_0 + (vk - 0x60))};
    }
    switch (vk) {
    case 0x08:
        return {XK_BackSpace};
    case 0x09:
        return {XK_Tab};
    case 0x0D:
        return {XK_Return};
    case 0x10:
        return {XK_Shift_L, XK_Shift_R};
    case 0x11:
        return {XK_Control_L, XK_Control_R};
    case 0x12:
        return {XK_Alt_L, XK_Alt_R};
    case 0x13:
        return {XK_Pause};
    case 0x1B:
        return {XK_Escape};
    case 0x20:
        return {XK_space};
    case 0x21:
        return {XK_Prior};
    case 0x22:
        return {XK_Next};
    case 0x23:
        return {XK_End};
    case 0x24:
        return {XK_Home};
    case 0x25:
        return {XK_Left};
    case 0x26:
        return {XK_Up};
    case 0x27:
        return {XK_Right};
    case 0x28:
        return {XK_Down};
    case 0x2C:
        return {XK_Print};
    case 0x2D:
        return {XK_Insert};
    case 0x2E:
        return {XK_Delete};
    case 0x5B:
        return {XK_Super_L};
    case 0x5C:
        return {XK_Super_R};
    case 0x6A:
        return {XK_KP_Multiply};
    case 0x6B:
        return {XK_KP_Add};
    case 0x6D:
        return {XK_KP_Subtract};
    case 0x6E:
        return {XK_KP_Decimal};
    case 0x6F:
        return {XK_KP_Divide};
    case 0xA0:
        return {XK_Shift_L};
    case 0xA1:
        return {XK_Shift_R};
    case 0xA2:
        return {XK_Control_L};
    case 0xA3:
        return {XK_Control_R};
    case 0xA4:
        return {XK_Alt_L};
    case 0xA5:
        return {XK_Alt_R};
    case 0xBA:
        return {XK_semicolon};
    case 0xBB:
        return {XK_equal};
    case 0xBC:
        return {XK_comma};
    case 0xBD:
        return {XK_minus};
    case 0xBE:
        return {XK_period};
    case 0xBF:
        return {XK_slash};
    case 0xC0:
        return {XK_grave};
    case 0xDB:
        return {XK_bracketleft};
    case 0xDC:
        return {XK_backslash};
    case 0xDD:
        return {XK_bracketright};
    case 0xDE:
        return {XK_apostrophe};
    default:
        return {};
    }
}

class X11Desktop final : public NativeDesktop {
public:
    explicit X11Desktop(xcb_connection_t* connection)
        : m_connection(connection)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , m_symbols(xcb_key_symbols_alloc(connection)) {
        m_numLockMask = findNumLockMask();
        setUpInput();
        m_notifier =
            new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11Desktop::drain);
        xcb_flush(m_connection);
    }

    ~X11Desktop() override {
        delete m_notifier;
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    bool grabHotkey(int id, int virtualKey, int modifiers) override {
        ungrabHotkey(id);
        Grab grab;
        grab.virtualKey = virtualKey;
        grab.modifiers = xModifiers(modifiers);
        if (!grabKeys(grab)) {
            return false;
        }
        m_grabs.insert(id, grab);
        return true;
    }

    void ungrabHotkey(int id) override {
        const auto it = m_grabs.find(id);
        if (it == m_grabs.end()) {
            return;
        }
        ungrabKeys(*it);
        m_grabs.erase(it);
    }

    void watchKeys(const QList<int>& virtualKeys) override {
        m_watchedKeys = virtualKeys;
        mapWatchedKeys();
        updateSelection();
    }

    KeyState keyState() override {
        if (m_watched.isEmpty()) {
            return {};
        }
        const auto keys = keymap(); // the one round trip
        QList<int> down;
        for (auto it = m_watchedCodes.constBegin(); it != m_watchedCodes.constEnd(); ++it) {
            const bool isDown = std::any_of(it->begin(), it->end(), [&keys](xcb_keycode_t code) {
                return keys[code / 8] & (1 << (code % 8));
            });
            if (isDown) {
                down.append(it.key());
            }
        }
        return KeyState(std::move(down));
    }

    bool watchButtonPresses(bool on) override {
        if (on && !m_xinput) {
            return false;
        }
        m_buttons = on;
        updateSelection();
        return true;
    }

    qint64 clipboardRevision() override {
        // Owner changes are counted from the first question on: a process that never asks (the
        // quick bar, a pin window) is not woken by every copy.
        ensureClipboardSelected();
        // A round trip makes sure every owner change the server reported before it is counted.
        Reply<xcb_get_input_focus_reply_t> sync{
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)};
        drain();
        return m_clipboardRevision;
    }

    bool watchClipboard(bool on) override {
        if (!on) {
            m_announce = false;
            return true;
        }
        ensureClipboardSelected();
        m_announce = m_clipboard && !xcb_connection_has_error(m_connection);
        return m_announce;
    }

    void fetchClipboardText(qsizetype maxBytes,
                            std::function<void(std::optional<QByteArray>)> done) override {
        m_textReader.fetch(maxBytes, std::move(done));
    }

    void setWindowClass(QWidget& window, const QByteArray& name) override {
        QByteArray value = name + '\0' + name + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                            XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(value.size()),
                            value.constData());
        xcb_flush(m_connection);
    }

private:
    struct Grab {
        int virtualKey = 0;
        uint16_t modifiers = 0;
        QList<xcb_keycode_t> keycodes; // empty while the key has no code or the grab failed
    };

    // Grabs the key's current codes with every lock variant; all or nothing.
    bool grabKeys(Grab& grab) {
        grab.keycodes = keycodesOf(grab.virtualKey);
        if (grab.keycodes.isEmpty()) {
            return false;
        }
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : grab.keycodes) {
            for (uint16_t extra : lockVariants()) {
                cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root,
                                                       uint16_t(grab.modifiers | extra), code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        bool ok = true;
        for (auto cookie : cookies) {
            // Another client's grab of the same combination answers BadAccess.
            if (Reply<xcb_generic_error_t> error{xcb_request_check(m_connection, cookie)}) {
                ok = false;
            }
        }
        if (!ok) {
            ungrabKeys(grab);
        }
        scheduleDrain();
        return ok;
    }

    void ungrabKeys(Grab& grab) {
        for (xcb_keycode_t code : std::as_const(grab.keycodes)) {
            for (uint16_t extra : lockVariants()) {
                // Ungrabbing a combination this client does not hold is a no-op in X.
                xcb_ungrab_key(m_connection, code, m_root, uint16_t(grab.modifiers | extra));
            }
        }
        grab.keycodes.clear();
        xcb_flush(m_connection);
    }

    // The keyboard or modifier mapping changed: key codes and the NumLock bit may be different
    // now, and with them the watched codes and every grab. A hotkey whose key cannot be grabbed
    // under the new mapping stays registered and is grabbed again after a later change.
    void mappingChanged(xcb_mapping_notify_event_t* event) {
        if (event->request != XCB_MAPPING_KEYBOARD && event->request != XCB_MAPPING_MODIFIER) {
            return;
        }
        for (Grab& grab : m_grabs) {
            ungrabKeys(grab); // under the old codes and lock variants
        }
        xcb_refresh_keyboard_mapping(m_symbols, event);
        m_numLockMask = findNumLockMask();
        mapWatchedKeys();
        updateSelection();
        for (Grab& grab : m_grabs) {
            grabKeys(grab);
        }
    }

    static uint16_t xModifiers(int modifiers) {
        uint16_t mask = 0;
        if (modifiers & 1)
            mask |= XCB_MOD_MASK_1;
        if (modifiers & 2)
            mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & 4)
            mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & 8)
            mask |= XCB_MOD_MASK_4;
        return mask;
    }

    std::vector<uint16_t> lockVariants() const {
        return {0, XCB_MOD_MASK_LOCK, m_numLockMask, uint16_t(XCB_MOD_MASK_LOCK | m_numLockMask)};
    }

    QList<xcb_keycode_t> keycodesOf(int vk) const {
        QList<xcb_keycode_t> codes;
        for (xcb_keysym_t sym : keysymsOf(vk)) {
            Reply<xcb_keycode_t> list{xcb_key_symbols_get_keycode(m_symbols, sym)};
            for (auto* p = list.get(); p && *p != XCB_NO_SYMBOL; ++p) {
                if (!codes.contains(*p)) {
                    codes.append(*p);
                }
            }
        }
        return codes;
    }

    uint16_t findNumLockMask() const {
        uint16_t mask = XCB_MOD_MASK_2;
        Reply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(m_symbols, XK_Num_Lock)};
        Reply<xcb_get_modifier_mapping_reply_t> mapping{xcb_get_modifier_mapping_reply(
            m_connection, xcb_get_modifier_mapping(m_connection), nullptr)};
        if (!codes || !mapping) {
            return mask;
        }
        const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t key = keys[modifier * perModifier + i];
                for (auto* p = codes.get(); *p != XCB_NO_SYMBOL; ++p) {
                    if (key != 0 && key == *p) {
                        return uint16_t(1 << modifier);
                    }
                }
            }
        }
        return mask;
    }

    void setUpInput() {
        const xcb_query_extension_reply_t* ext =
            xcb_get_extension_data(m_connection, &xcb_input_id);
        if (!ext || !ext->present) {
            return;
        }
        Reply<xcb_input_xi_query_version_reply_t> version{xcb_input_xi_query_version_reply(
            m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr)};
        if (!version || version->major_version < 2) {
            return;
        }
        m_xinput = true;
        m_xinputOpcode = ext->major_opcode;
    }

    void ensureClipboardSelected() {
        if (!m_clipboardAsked) {
            m_clipboardAsked = true;
            setUpClipboard();
        }
    }

    void setUpClipboard() {
        const xcb_query_extension_reply_t* ext =
            xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!ext || !ext->present) {
            return;
        }
        Reply<xcb_xfixes_query_version_reply_t> version{xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr)};
        Reply<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD"), nullptr)};
        if (!version || !atom) {
            return;
        }
        m_xfixesEventBase = ext->first_event;
        xcb_xfixes_select_selection_input(
            m_connection, m_root, atom->atom,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(m_connection);
        m_clipboard = true;
    }

    // Raw key events only while keys are watched, raw button presses only while armed: an idle
    // process is not woken by the user's typing. A grabbed hotkey needs neither: its grab
    // delivers the key's release as a core event.
    void updateSelection() {
        if (!m_xinput) {
            return;
        }
        uint32_t mask = 0;
        if (!m_watched.isEmpty()) {
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
        }
        if (m_buttons) {
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
        }
        if (mask == m_selectedMask) {
            return;
        }
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
        xcb_input_xi_select_events(m_connection, m_root, 1, &selection.head);
        xcb_flush(m_connection);
        m_selectedMask = mask;
    }

    // The key codes of the watched keys, after watchKeys and when the keyboard mapping changes.
    void mapWatchedKeys() {
        m_watched.clear();
        m_watchedCodes.clear();
        for (int vk : std::as_const(m_watchedKeys)) {
            const QList<xcb_keycode_t> codes = keycodesOf(vk);
            for (xcb_keycode_t code : codes) {
                m_watched.insert(code);
            }
            m_watchedCodes.insert(vk, codes);
        }
    }

    std::array<uint8_t, 32> keymap() {
        std::array<uint8_t, 32> keys{};
        Reply<xcb_query_keymap_reply_t> reply{
            xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr)};
        if (reply) {
            std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
        }
        scheduleDrain();
        return keys;
    }

    bool keycodeDown(xcb_keycode_t code) {
        const auto keys = keymap();
        return keys[code / 8] & (1 << (code % 8));
    }

    // Replies read from the socket may have queued events behind them that the notifier will
    // not announce again: handle them from the event loop.
    void scheduleDrain() {
        if (!m_drainScheduled) {
            m_drainScheduled = true;
            QMetaObject::invokeMethod(this, &X11Desktop::drain, Qt::QueuedConnection);
        }
    }

    void drain() {
        m_drainScheduled = false;
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            handle(event.get());
        }
        if (xcb_connection_has_error(m_connection) && m_notifier->isEnabled()) {
            // A broken connection stays readable: the notifier would fire without end.
            m_notifier->setEnabled(false);
            m_clipboard = false;
            if (m_announce) {
                m_announce = false;
                Q_EMIT clipboardWatchLost();
            }
        }
    }

    void handle(xcb_generic_event_t* event) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            mappingChanged(reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        } else if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            keyPressed(press->detail, press->state, press->time);
        } else if (type == XCB_KEY_RELEASE) {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
            keyReleased(release->detail, release->time);
        } else if (type == XCB_GE_GENERIC && m_xinput) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (ge->extension != m_xinputOpcode) {
                return;
            }
            if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS ||
                ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
                const auto code = xcb_keycode_t(raw->detail);
                if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                    keyReleased(code, raw->time);
                }
                if (m_watched.contains(code)) {
                    Q_EMIT keysChanged();
                }
            } else if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS && m_buttons) {
                const auto* raw =
                    reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                // 1-3 and the side buttons; 4-7 are the wheel.
                if (raw->detail < 1 || (raw->detail >= 4 && raw->detail <= 7)) {
                    return;
                }
                // The toolkit maps the pointer with the scale of the screen it is on.
                Q_EMIT buttonPressed(QCursor::pos());
            }
        } else if (m_clipboard && type == m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY) {
            ++m_clipboardRevision;
            if (m_announce) {
                Q_EMIT clipboardChanged();
            }
        }
    }

    void keyPressed(xcb_keycode_t code, uint16_t state, xcb_timestamp_t time) {
        const uint16_t modifiers =
            state & uint16_t(~(XCB_MOD_MASK_LOCK | m_numLockMask)) &
            uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        for (auto it = m_grabs.constBegin(); it != m_grabs.constEnd(); ++it) {
            if (it->modifiers == modifiers && it->keycodes.contains(code)) {
                // Held down, the key repeats: fire once per press.
                if (m_held.contains(code)) {
                    return;
                }
                m_held.insert(code);
                // Auto-repeat sends a release and a press with one time stamp. Read late (a busy
                // process), the release may already find the key up; its press is no new one.
                const auto released = m_releasedAt.constFind(code);
                if (released != m_releasedAt.constEnd() && *released == time) {
                    return;
                }
                Q_EMIT hotkeyPressed(it.key());
                return;
            }
        }
    }

    void keyReleased(xcb_keycode_t code, xcb_timestamp_t time) {
        // Auto-repeat sends releases while the key is still down; only a real release counts.
        if (m_held.contains(code) && !keycodeDown(code)) {
            m_held.remove(code);
            m_releasedAt.insert(code, time);
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_key_symbols_t* m_symbols;
    QSocketNotifier* m_notifier = nullptr;
    uint16_t m_numLockMask = XCB_MOD_MASK_2;
    bool m_xinput = false;
    uint8_t m_xinputOpcode = 0;
    bool m_clipboard = false;
    bool m_clipboardAsked = false;
    bool m_announce = false; // watchClipboard(true)
    uint8_t m_xfixesEventBase = 0;
    uint32_t m_selectedMask = 0;
    bool m_buttons = false;
    bool m_drainScheduled = false;
    qint64 m_clipboardRevision = 0;
    QHash<int, Grab> m_grabs;
    QSet<xcb_keycode_t> m_held;
    QHash<xcb_keycode_t, xcb_timestamp_t> m_releasedAt; // time of each held key's last release
    QList<int> m_watchedKeys;                           // as given to watchKeys
    QHash<int, QList<xcb_keycode_t>> m_watchedCodes;    // each watched key's codes
    QSet<xcb_keycode_t> m_watched;                      // all of them
    SelectionTextReader m_textReader;                   // its own connection, made at first use
};

} // namespace

std::unique_ptr<NativeDesktop> createNativeDesktop() {
    if (QGuiApplication::platformName() != QLatin1StringView("xcb")) {
        return createNullDesktop();
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return createNullDesktop();
    }
    return std::make_unique<X11Desktop>(connection);
}

} // namespace lumo::platform
