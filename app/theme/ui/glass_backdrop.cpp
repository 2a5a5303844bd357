#include "app/theme/ui/glass_backdrop.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace lumo {
namespace {

void paintGlow(QPainter& painter, QPointF centre, qreal radius, QColor colour) {
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, colour);
    colour.setAlpha(colour.alpha() / 3);
    glow.setColorAt(0.55, colour);
    colour.setAlpha(0);
    glow.setColorAt(1, colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

GlassBackdrop::GlassBackdrop(QWidget* child, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("glassBackdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        setChild(child);
    }
}

void GlassBackdrop::setChild(QWidget* child) {
    if (m_child == child) {
        return;
    }
    delete m_child;
    m_child = child;
    if (child) {
        layout()->addWidget(child);
    }
}

void GlassBackdrop::paintBackdrop(QPainter& painter, const QSize& size) {
    const qreal w = size.width();
    const qreal h = size.height();
    QLinearGradient base(0, 0, w, h);
    base.setColorAt(0, QColor(0xf4, 0xf2, 0xff));
    base.setColorAt(0.53, QColor(0xee, 0xf2, 0xfb));
    base.setColorAt(1, QColor(0xe9, 0xf6, 0xf3));
    painter.fillRect(QRectF(0, 0, w, h), base);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = qMax(w, h);
    paintGlow(painter, {w * 0.02, h * 0.0}, unit * 0.42, QColor(0xbf, 0xd8, 0xff, 150));  // blue
    paintGlow(painter, {w * 1.0, h * 1.02}, unit * 0.45, QColor(0xbd, 0xf0, 0xdc, 150));  // mint
    paintGlow(painter, {w * 0.92, h * 0.05}, unit * 0.33, QColor(0xdd, 0xcf, 0xff, 140)); // lilac
    painter.restore();
}

GlassBackdrop* GlassBackdrop::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* backdrop = qobject_cast<GlassBackdrop*>(w)) {
            return backdrop;
        }
    }
    return nullptr;
}

void GlassBackdrop::paintEvent(QPaintEvent* event) {
    // The gradients are drawn once per size; every later repaint (a card under the pointer, a
    // scrolled grid) copies the part it needs.
    const qreal dpr = devicePixelRatioF();
    if (m_cache.size() != size() * dpr || !qFuzzyCompare(m_cache.devicePixelRatio(), dpr)) {
        m_cache = QPixmap(size() * dpr);
        m_cache.setDevicePixelRatio(dpr);
        QPainter cachePainter(&m_cache);
        paintBackdrop(cachePainter, size());
    }
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawPixmap(area, m_cache,
                       QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
}

} // namespace lumo
