#include "app/core/clock.h"

#include <QDateTime>

#include <atomic>
#include <limits>

namespace lumo {
namespace {
constexpr qint64 kUnset = std::numeric_limits<qint64>::min();
std::atomic<qint64> pinned{kUnset};
} // namespace

qint64 Clock::nowMillis() {
    const qint64 value = pinned.load();
    return value == kUnset ? QDateTime::currentMSecsSinceEpoch() : value;
}

void Clock::setForTesting(std::optional<qint64> millis) {
    pinned.store(millis.value_or(kUnset));
}

} // namespace lumo
