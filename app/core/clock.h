#pragma once

#include <QtGlobal>

#include <optional>

namespace lumo {

// Wall-clock time in milliseconds since 1970-01-01 UTC. Tests may pin it to a value; the pinned
// value is seen by every thread.
class Clock {
public:
    static qint64 nowMillis();
    static void setForTesting(std::optional<qint64> millis);
};

} // namespace lumo
