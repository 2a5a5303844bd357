#pragma once

#include <QComboBox>

namespace lumo {

// A drop-down list in the glass theme: the style sheet draws the field and its list, this draws
// the chevron. The wheel never changes the choice: over a scrolling page it scrolls the page, so
// that a value changes only when the user picks one from the open list or with the keyboard.
class GlassComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit GlassComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace lumo
