#pragma once

#include "app/settings/ui/views/settings_view.h"

class QPushButton;

namespace lumo {

// The screenshot module's settings: the capture and the capture-and-translate shortcuts, and
// buttons that capture at once.
class ScreenshotModuleView : public SettingsView {
    Q_OBJECT
public:
    explicit ScreenshotModuleView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QWidget* m_screenshotEditor = nullptr;
    QWidget* m_translateEditor = nullptr;
    QPushButton* m_capture = nullptr;
    QPushButton* m_captureTranslate = nullptr;
};

} // namespace lumo
