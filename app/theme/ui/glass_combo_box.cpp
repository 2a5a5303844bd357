#include "app/theme/ui/glass_combo_box.h"

#include "app/theme/ui/glass_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace lumo {

void GlassComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(isEnabled() ? GlassTheme::mutedText() : GlassTheme::faintText(), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF centre(width() - 18.0, height() / 2.0 + 1.0);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4.5, -2.5));
    chevron.lineTo(centre + QPointF(0, 2));
    chevron.lineTo(centre + QPointF(4.5, -2.5));
    painter.drawPath(chevron);
}

} // namespace lumo
