#pragma once

#include <QtGlobal>

namespace lumo::platform {

// Milliseconds since the system started, including time spent suspended.
qint64 systemUptimeMillis();

} // namespace lumo::platform
