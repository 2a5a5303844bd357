#pragma once

#include "app/settings/ui/views/settings_view.h"

class QComboBox;

namespace lumo {

// The translation module's settings: the default translation source and the two vendors'
// settings dialogs.
class TranslationModuleView : public SettingsView {
    Q_OBJECT
public:
    explicit TranslationModuleView(SettingsActions& actions, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QComboBox* m_source = nullptr;
};

} // namespace lumo
