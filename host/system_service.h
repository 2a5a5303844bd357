#pragma once

namespace lumo {

class HostChannel;
namespace platform {
class NativeDesktop;
}

// Facts of the system: "systemUptimeMillis" and "clipboardRevision".
class SystemService {
public:
    SystemService(HostChannel& channel, platform::NativeDesktop& desktop);
};

} // namespace lumo
