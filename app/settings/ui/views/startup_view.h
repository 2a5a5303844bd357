#pragma once

#include "app/settings/ui/views/settings_view.h"

namespace lumo {

// The "startup" category: the login start-up entry, whether the window shows after login, and
// what the system reports about the entry.
class StartupView : public SettingsView {
    Q_OBJECT
public:
    explicit StartupView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    GlassSwitch* m_enabled = nullptr;
    GlassSwitch* m_showOnLogin = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_target = nullptr;
};

} // namespace lumo
