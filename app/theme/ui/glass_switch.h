#pragma once

#include <QAbstractButton>

namespace lumo {

// An on/off switch in the theme's colours.
class GlassSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit GlassSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {46, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumo
