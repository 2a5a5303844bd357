#pragma once

#include <QObject>
#include <QPointer>

namespace lumo {

class HintService;
class HostChannel;
class RegionCapture;

// "startScreenshot": Lumo's own region capture. The call returns at once; the chosen region lands
// on the clipboard as PNG owned by this process, which the application notices through
// "clipboardRevision".
class ScreenshotService : public QObject {
public:
    ScreenshotService(HostChannel& channel, HintService& hint);
    ~ScreenshotService() override;

private:
    HintService& m_hint;
    QPointer<RegionCapture> m_capture;
};

} // namespace lumo
