#pragma once

#include <QComboBox>

namespace lumo {

// A drop-down list in the glass theme: the style sheet draws the field, this draws the chevron.
class GlassComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumo
