#pragma once

#include "app/settings/ui/views/settings_view.h"

class QPushButton;

namespace lumo {

// The "updates" category: this build's version, the update check, and the install of a newer
// release once a check has found one.
class UpdatesView : public SettingsView {
    Q_OBJECT
public:
    explicit UpdatesView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QPushButton* m_check = nullptr;
    QPushButton* m_install = nullptr;
};

} // namespace lumo
