#include "host/host.h"

#include "host/hint_service.h"
#include "host/host_channel.h"
#include "host/host_window.h"
#include "host/host_window_service.h"
#include "host/hotkey_service.h"
#include "host/ocr_service.h"
#include "host/outside_click_service.h"
#include "host/platform/native_desktop.h"
#include "host/screenshot_service.h"
#include "host/startup_service.h"
#include "host/system_service.h"

namespace lumo {

Host::Host(HostOptions options)
    : Host(std::move(options), platform::createNativeDesktop()) {}

Host::Host(HostOptions options, std::unique_ptr<platform::NativeDesktop> desktop)
    : m_desktop(std::move(desktop))
    , m_channel(std::make_unique<HostChannel>())
    , m_window(std::make_unique<HostWindow>()) {
    m_desktop->followSystemTheme(*m_window);
    m_windowService = std::make_unique<HostWindowService>(*m_channel, *m_window, *m_desktop);
    m_system = std::make_unique<SystemService>(*m_channel, *m_desktop);
    m_hint =
        std::make_unique<HintService>(*m_channel, *m_desktop, *m_window, options.integrationTest);
    m_hotkeys = std::make_unique<HotkeyService>(*m_channel, *m_desktop, *m_hint);
    m_outsideClick = std::make_unique<OutsideClickService>(*m_channel, *m_desktop, *m_window);
    m_screenshot = std::make_unique<ScreenshotService>(*m_channel, *m_desktop, *m_hint);
    m_ocr = std::make_unique<OcrService>(*m_channel, options.ocrPluginPath);
    m_startup = std::make_unique<StartupService>(*m_channel, options.executablePath,
                                                 options.integrationTest);
}

Host::~Host() {
    // The window goes before the channel: what the application put in it may still hold the
    // channel. Services end first (hotkeys released, watches removed, recognitions finished).
    m_channel->clearMethods();
    m_startup.reset();
    m_ocr.reset();
    m_screenshot.reset();
    m_outsideClick.reset();
    m_hotkeys.reset();
    m_hint.reset();
    m_system.reset();
    m_windowService.reset();
    m_window.reset();
}

void Host::handleShowRequest() {
    m_windowService->handleShowRequest();
}

} // namespace lumo
