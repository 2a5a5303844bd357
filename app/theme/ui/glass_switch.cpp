#include "app/theme/ui/glass_switch.h"

#include "app/theme/ui/glass_theme.h"

#include <QPainter>

namespace lumo {

GlassSwitch::GlassSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void GlassSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    QColor trackColour = isChecked() ? GlassTheme::seed() : QColor(0x27, 0x30, 0x4b, 45);
    QColor knobColour = Qt::white;
    if (!isEnabled()) {
        trackColour.setAlpha(trackColour.alpha() * 2 / 5);
        knobColour.setAlpha(200);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    painter.setBrush(knobColour);
    painter.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

} // namespace lumo
