#include "host/platform/system_clock.h"

#include <QElapsedTimer>

namespace lumo::platform {

qint64 systemUptimeMillis() {
    // Without a platform clock, the monotonic clock is the closest stand-in.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

} // namespace lumo::platform
