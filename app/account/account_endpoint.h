#pragma once

#include <QString>

namespace lumo {

// The account service this build talks to: the build's default endpoint (empty: not configured),
// unless LUMO_ACCOUNT_ENDPOINT names an http or https address on this computer, for trying Lumo
// against a local service. Any other value of the variable is ignored with a warning in the log.
QString configuredAccountEndpoint();

// The build's own default, before the environment is consulted.
QString defaultAccountEndpoint();

// The platform tags of the running build: "linux"/"linux_x64" here, "windows"/"windows_x64" on
// Windows.
QString accountPlatform();
QString accountArch();

} // namespace lumo
