#pragma once

#include <QComboBox>

namespace lumo {

// A drop-down in the theme's field style, with the theme's chevron drawn at its right end.
class GlassComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit GlassComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumo
