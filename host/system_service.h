#pragma once

namespace lumo {

class HostChannel;
namespace platform {
class NativeDesktop;
}

// Facts of the system: "systemUptimeMillis", "clipboardRevision", "setClipboardWatch" with its
// events "clipboardChanged" and "clipboardWatchLost", and "clipboardText" (the clipboard's text as
// its owner's UTF-8 bytes, at most the int32 argument's count of them, or null when there are
// none to fetch).
class SystemService {
public:
    SystemService(HostChannel& channel, platform::NativeDesktop& desktop);
};

} // namespace lumo
