#include "app/theme/ui/glass_panel.h"

#include "app/theme/ui/glass_backdrop.h"
#include "app/theme/ui/glass_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <vector>

namespace lumo {
namespace {

// Box widths whose three passes approximate a Gaussian of sigma (W. Jarosz).
std::array<int, 3> boxesFor(qreal sigma) {
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const qreal m = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4);
    const int count = int(std::lround(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i) {
        sizes[i] = i < count ? lower : upper;
    }
    return sizes;
}

// One running-sum box pass along rows (horizontal) of a premultiplied ARGB image.
void boxPass(const QImage& from, QImage& to, int radius, bool horizontal) {
    const int w = from.width();
    const int h = from.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const qreal scale = 1.0 / (2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](const QImage& img, int i) -> const QRgb* {
            const int clamped = std::clamp(i, 0, length - 1);
            return horizontal ? reinterpret_cast<const QRgb*>(img.constScanLine(line)) + clamped
                              : reinterpret_cast<const QRgb*>(img.constScanLine(clamped)) + line;
        };
        int sum[4] = {0, 0, 0, 0};
        for (int i = -radius - 1; i < radius; ++i) {
            const QRgb p = *at(from, i);
            sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            const QRgb in = *at(from, i + radius);
            const QRgb out = *at(from, i - radius - 1);
            sum[0] += qAlpha(in) - qAlpha(out);
            sum[1] += qRed(in) - qRed(out);
            sum[2] += qGreen(in) - qGreen(out);
            sum[3] += qBlue(in) - qBlue(out);
            QRgb* target = horizontal ? reinterpret_cast<QRgb*>(to.scanLine(line)) + i
                                      : reinterpret_cast<QRgb*>(to.scanLine(i)) + line;
            *target = qRgba(int(sum[1] * scale + 0.5), int(sum[2] * scale + 0.5),
                            int(sum[3] * scale + 0.5), int(sum[0] * scale + 0.5));
        }
    }
}

} // namespace

GlassPanel::GlassPanel(int radius, int padding, qreal blur, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_blur(blur) {
    auto* layout = new QVBoxLayout(this);
    const int m = kShadowMargin + padding;
    layout->setContentsMargins(m, m, m, m);
}

void GlassPanel::gaussianBlur(QImage& image, qreal sigma) {
    if (sigma <= 0 || image.isNull()) {
        return;
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage scratch(image.size(), image.format());
    for (int box : boxesFor(sigma)) {
        const int radius = (box - 1) / 2;
        boxPass(image, scratch, radius, true);
        boxPass(scratch, image, radius, false);
    }
}

QRectF GlassPanel::shape() const {
    return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin - 1, -kShadowMargin,
                                   -kShadowMargin - 1);
}

QPainterPath GlassPanel::clipPath() const {
    QPainterPath path;
    path.addRoundedRect(shape(), m_radius, m_radius);
    return path;
}

const QImage& GlassPanel::blurredBehind(qreal dpr) {
    GlassBackdrop* backdrop = GlassBackdrop::of(this);
    if (!backdrop || m_blur <= 0) {
        m_blurred = QImage();
        return m_blurred;
    }
    const QRect geometryInBackdrop(mapTo(backdrop, QPoint(0, 0)), size());
    if (!m_blurred.isNull() && m_blurredFor == geometryInBackdrop &&
        m_backdropSize == backdrop->size() && qFuzzyCompare(m_blurredDpr, dpr)) {
        return m_blurred;
    }
    // Render the backdrop around the panel with a margin, so the blur near the edges sees real
    // neighbours, then blur and keep it until the panel moves or the window resizes. A blurred
    // picture has no detail: it is made and kept at a quarter of the resolution and scaled up
    // when painted, which takes a sixteenth of the memory and of the blurring time.
    const int margin = int(std::ceil(m_blur * 2));
    // Only what the backdrop paints: beyond its edges there is nothing to blur.
    const QRect area = geometryInBackdrop.adjusted(-margin, -margin, margin, margin)
                           .intersected(QRect(QPoint(0, 0), backdrop->size()));
    const qreal scale = dpr / kBlurReduction;
    QImage image((QSizeF(area.size()) * scale).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(-area.topLeft());
        GlassBackdrop::paintBackdrop(painter, backdrop->size());
    }
    gaussianBlur(image, m_blur * scale);
    m_blurred = image.copy(QRectF(QPointF(geometryInBackdrop.topLeft() - area.topLeft()) * scale,
                                  QSizeF(size()) * scale)
                               .toAlignedRect()
                               .intersected(image.rect()));
    m_blurredFor = geometryInBackdrop;
    m_backdropSize = backdrop->size();
    m_blurredDpr = dpr;
    return m_blurred;
}

void GlassPanel::resizeEvent(QResizeEvent* event) {
    m_blurred = QImage();
    QWidget::resizeEvent(event);
}

void GlassPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = shape();
    // Soft shadow: a few widening, fading rounded outlines below the shape.
    QColor shadow = GlassTheme::shadow();
    const int baseAlpha = shadow.alpha();
    painter.setPen(Qt::NoPen);
    for (int i = kShadowMargin; i >= 1; --i) {
        shadow.setAlpha(baseAlpha * (kShadowMargin - i + 1) / (kShadowMargin * 3));
        painter.setBrush(shadow);
        painter.drawRoundedRect(body.adjusted(-i, -i + 2, i, i + 2), m_radius + i, m_radius + i);
    }
    const QPainterPath path = clipPath();
    painter.save();
    painter.setClipPath(path);
    const QImage& behind = blurredBehind(devicePixelRatioF());
    if (!behind.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), behind);
    }
    painter.fillPath(path, GlassTheme::glassFill());
    painter.restore();
    painter.setPen(QPen(GlassTheme::glassBorder(), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace lumo
