#pragma once

#include "app/settings/ui/views/settings_view.h"

class QComboBox;
class QPushButton;

namespace lumo {

// The "general" category: the shortcut hint and the window's tray behaviour, edited as the draft
// and saved together.
class GeneralView : public SettingsView {
    Q_OBJECT
public:
    explicit GeneralView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QWidget* m_paused = nullptr; // the line and the button of a hint paused for this boot
    QPushButton* m_resume = nullptr;
    QWidget* m_hintOn = nullptr; // the hint key and the pause shortcut
    QComboBox* m_modifier = nullptr;
    QWidget* m_hintOff = nullptr;
};

} // namespace lumo
