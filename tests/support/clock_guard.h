#pragma once

#include "app/core/clock.h"

#include <optional>

namespace lumo::test {

// Pins the store's clock for the lifetime of the guard and gives the real clock back afterwards,
// also when a check fails half-way.
class ClockGuard {
public:
    explicit ClockGuard(std::optional<qint64> now = std::nullopt) { Clock::setForTesting(now); }
    ~ClockGuard() { Clock::setForTesting(std::nullopt); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;

    void set(qint64 now) { Clock::setForTesting(now); }
};

} // namespace lumo::test
