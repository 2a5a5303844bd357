#include "app/theme/ui/glass_combo_box.h"

#include "app/theme/ui/glass_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace lumo {

GlassComboBox::GlassComboBox(QWidget* parent)
    : QComboBox(parent) {
    // Focus by click or Tab only: a wheel that passes over the box must not take it.
    setFocusPolicy(Qt::StrongFocus);
}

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

void GlassComboBox::wheelEvent(QWheelEvent* event) {
    // Left to the parent: a scroll area scrolls, nothing else changes.
    event->ignore();
}

} // namespace lumo
