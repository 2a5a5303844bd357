#pragma once

#include <QObject>
#include <QPointer>

namespace lumo {

class HintService;
class HostChannel;
class RegionCapture;
namespace platform {
class NativeDesktop;
}

// "startScreenshot": the system's snipping tool where the platform has one (Windows:
// "ms-screenclip:"), else Lumo's own region capture. The call returns at once; the picture lands on
// the clipboard, which the application notices through "clipboardRevision".
class ScreenshotService : public QObject {
public:
    ScreenshotService(HostChannel& channel, platform::NativeDesktop& desktop, HintService& hint);
    ~ScreenshotService() override;

private:
    HintService& m_hint;
    QPointer<RegionCapture> m_capture;
};

} // namespace lumo
