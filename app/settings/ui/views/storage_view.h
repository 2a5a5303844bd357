#pragma once

#include "app/settings/ui/views/settings_view.h"

namespace lumo {

// The "storage" category: the data directory and its move, the space clips and notes take, and
// the backup's export and import.
class StorageView : public SettingsView {
    Q_OBJECT
public:
    explicit StorageView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QLabel* m_directory = nullptr;
    QLabel* m_pending = nullptr;
    QLabel* m_clips = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_database = nullptr;
};

} // namespace lumo
