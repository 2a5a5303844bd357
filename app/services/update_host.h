#pragma once

#include <QString>

namespace lumo {

// The host that serves update packages: a release is installed only from an https address on
// exactly this host. The build's default (empty: updates are never installed), unless
// LUMO_UPDATE_HOST in the environment names a loopback address (127.0.0.1, ::1 or localhost), for
// trying an update against a local service. Any other value of the variable is ignored with a
// warning in the log.
QString configuredUpdateHost();

// The build's own default, before the environment is consulted.
QString defaultUpdateHost();

} // namespace lumo
