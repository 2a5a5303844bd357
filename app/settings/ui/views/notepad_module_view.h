#pragma once

#include "app/settings/ui/views/settings_view.h"

class QPushButton;

namespace lumo {

// The notepad module's settings: the space notes take, the notepad's shortcut, and a way to open
// the notepad.
class NotepadModuleView : public SettingsView {
    Q_OBJECT
public:
    explicit NotepadModuleView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QLabel* m_usage = nullptr;
    QWidget* m_editor = nullptr;
    QPushButton* m_open = nullptr;
};

} // namespace lumo
