#pragma once

#include "app/core/json.h"

#include <QString>
#include <QStringList>

namespace lumo {

// A global key combination: one key of the key alphabet and the modifiers held with it.
struct Shortcut {
    // The host's modifier bits.
    static constexpr int kAltBit = 1;
    static constexpr int kControlBit = 2;
    static constexpr int kShiftBit = 4;
    static constexpr int kMetaBit = 8;

    QString key;
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool meta = false; // the Windows key, shown as "Win"

    // "A"–"Z", "0"–"9", "F1"–"F12": the keys the settings page offers.
    static const QStringList& keys();

    // "key" must be text (otherwise FormatError "桌面设置格式无效"); a modifier is set only by
    // JSON true. Validates the result when check is set.
    static Shortcut fromJson(const Json& object, bool check = true);
    // {"key", "control", "alt", "shift", "meta"} in this order.
    Json toJson() const;

    // FormatError "快捷键需要包含 Ctrl、Alt 或 Win / Command" unless the key is in the alphabet
    // and Ctrl, Alt or Win is held (Shift alone is not enough).
    void validate() const;

    // "Ctrl + Alt + Shift + Win + F5": the held modifiers in this order, then the key.
    QString label() const;
    // The virtual-key code the host registers: F1–F12 → 112–123, otherwise the key's first
    // UTF-16 code unit ("A" → 65, "0" → 48). 0 for an empty key.
    int nativeKey() const;
    // Sum of the host's modifier bits.
    int modifiers() const;

    bool operator==(const Shortcut&) const = default;
};

} // namespace lumo
