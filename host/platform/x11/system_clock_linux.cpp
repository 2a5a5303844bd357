#include "host/platform/system_clock.h"

#include <time.h>

namespace lumo::platform {

qint64 systemUptimeMillis() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace lumo::platform
