#pragma once

#include "app/settings/ui/views/settings_view.h"

class QComboBox;

namespace lumo {

// The clipboard module's settings: recording and its pause, how long clips are kept, the way to
// the cleanup page, and the quick bar's shortcut.
class ClipboardModuleView : public SettingsView {
    Q_OBJECT
public:
    explicit ClipboardModuleView(SettingsActions& actions, QWidget* parent = nullptr);

Q_SIGNALS:
    // "查看占用并清理": the screen pushes the cleanup page over this view.
    void cleanupRequested();

protected:
    void refresh() override;

private:
    QLabel* m_usage = nullptr;
    GlassSwitch* m_pause = nullptr;
    QComboBox* m_retention = nullptr;
    QWidget* m_quickEditor = nullptr;
};

} // namespace lumo
