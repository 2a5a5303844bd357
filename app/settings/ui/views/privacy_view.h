#pragma once

#include "app/settings/ui/views/settings_view.h"

namespace lumo {

// The "privacy" category: the usage counters kept on this computer.
class PrivacyView : public SettingsView {
    Q_OBJECT
public:
    explicit PrivacyView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QLabel* m_pending = nullptr;
    QLabel* m_captures = nullptr;
    QLabel* m_features = nullptr;
};

} // namespace lumo
