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
    // The gradients are drawn once per size into a picture of a quarter of the resolution, and
    // every repaint (a card under the pointer, a scrolled grid) scales up the part it needs. The
    // backdrop has no detail a quarter of the pixels would lose; the picture takes 200 KB where
    // one of the window's size took 3 MB.
    const QSize cacheSize = (QSizeF(size()) * devicePixelRatioF() / kCacheReduction).toSize();
    if (m_cache.size() != cacheSize.expandedTo(QSize(1, 1))) {
        m_cache = QPixmap(cacheSize.expandedTo(QSize(1, 1)));
        QPainter cachePainter(&m_cache);
        cachePainter.scale(qreal(m_cache.width()) / width(), qreal(m_cache.height()) / height());
        paintBackdrop(cachePainter, size());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled as a whole and clipped to the repainted area: neighbouring repaints meet seamlessly.
    painter.setClipRect(event->rect());
    painter.drawPixmap(rect(), m_cache);
}

} // namespace lumo
