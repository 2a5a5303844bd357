#pragma once

#include "app/core/async.h"

#include <QString>

#include <optional>

namespace lumo {

class ClipStore;
class DesktopChannel;

// The shortcut hint paused until the next system start. The pause is stored as the boot time
// (now − the host's "systemUptimeMillis") and holds while the boot time read again is within
// kBootTolerance of it. The store and the channel must outlive every call.
struct HintBootPause {
    static constexpr char16_t kSettingKey[] = u"hintPausedBootEpoch";
    // Two readings of the boot time within one boot differ by clock drift and rounding only.
    static constexpr qint64 kBootTolerance = 119'999;

    // The boot time in milliseconds since the epoch; nothing when the host cannot tell.
    static Task<std::optional<qint64>> bootEpochMillis(DesktopChannel& channel);
    // Whether the stored pause was made in this boot. A pause of an earlier boot is cleared.
    static Task<bool> readStored(ClipStore& store, DesktopChannel& channel);
};

} // namespace lumo
