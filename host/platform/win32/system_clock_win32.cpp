#include "host/platform/system_clock.h"

#include <windows.h>

namespace lumo::platform {

qint64 systemUptimeMillis() {
    return qint64(GetTickCount64());
}

} // namespace lumo::platform
