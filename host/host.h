#pragma once

#include <QString>

#include <memory>

namespace lumo {

class HintService;
class HostChannel;
class HostWindow;
class HotkeyService;
class OcrService;
class OutsideClickService;
class ScreenshotService;
class StartupService;
class SystemService;
class HostWindowService;
namespace platform {
class NativeDesktop;
}

struct HostOptions {
    bool integrationTest = false; // "--conflict-held": test names, "hintTestModifier"
    QString executablePath;       // for login start-up; empty when it cannot be located
    QString ocrPluginPath;        // the text-recognition plug-in, loaded on first use
};

// Everything one process's host consists of: the window, the desktop channel and the services
// that answer on it. The window and the channel know nothing of each other or of the services;
// each service registers its own methods on the channel.
//
// To add a service: write a class that takes the channel (and what it needs) in its constructor
// and calls addMethod for each of its methods, with its argument checks; create it here.
class Host {
public:
    explicit Host(HostOptions options);
    Host(HostOptions options, std::unique_ptr<platform::NativeDesktop> desktop);
    ~Host();

    HostWindow& window() const { return *m_window; }
    HostChannel& channel() const { return *m_channel; }
    HintService& hint() const { return *m_hint; }
    OcrService& ocr() const { return *m_ocr; }

    // A later instance asked this one to show itself.
    void handleShowRequest();

private:
    std::unique_ptr<platform::NativeDesktop> m_desktop;
    std::unique_ptr<HostChannel> m_channel; // outlives the window and what it holds
    std::unique_ptr<HostWindow> m_window;
    std::unique_ptr<HostWindowService> m_windowService;
    std::unique_ptr<SystemService> m_system;
    std::unique_ptr<HintService> m_hint;
    std::unique_ptr<HotkeyService> m_hotkeys;
    std::unique_ptr<OutsideClickService> m_outsideClick;
    std::unique_ptr<ScreenshotService> m_screenshot;
    std::unique_ptr<OcrService> m_ocr;
    std::unique_ptr<StartupService> m_startup;
};

} // namespace lumo
