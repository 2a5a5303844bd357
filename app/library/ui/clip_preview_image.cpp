#include "app/library/ui/clip_preview_image.h"

#include "app/library/thumbnail_cache.h"

#include <QPainter>
#include <QPainterPath>

namespace lumo {

namespace {

const QColor kGlyphColor(0x9a, 0xa0, 0xb4);
const QColor kBrokenColor(0xc0, 0x5a, 0x6a);

// A framed picture with a hill and a sun, centred in area; crossed out when broken.
void paintImageGlyph(QPainter& painter, const QRectF& area, bool broken) {
    const qreal side = std::min({area.width(), area.height(), 48.0});
    if (side <= 4) {
        return;
    }
    const QRectF frame(area.center().x() - side / 2, area.center().y() - side * 0.4, side,
                       side * 0.8);
    const QColor color = broken ? kBrokenColor : kGlyphColor;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, std::max(1.5, side / 20)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, side / 10, side / 10);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(frame.left() + side * 0.3, frame.top() + side * 0.25), side * 0.08,
                        side * 0.08);
    QPainterPath hill;
    hill.moveTo(frame.left() + side * 0.12, frame.bottom() - side * 0.12);
    hill.lineTo(frame.left() + side * 0.42, frame.top() + side * 0.38);
    hill.lineTo(frame.left() + side * 0.6, frame.top() + side * 0.55);
    hill.lineTo(frame.left() + side * 0.72, frame.top() + side * 0.45);
    hill.lineTo(frame.right() - side * 0.12, frame.bottom() - side * 0.12);
    hill.closeSubpath();
    painter.drawPath(hill);
    if (broken) {
        painter.setPen(QPen(kBrokenColor, std::max(2.0, side / 14), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(frame.topRight() + QPointF(side * 0.1, -side * 0.1),
                         frame.bottomLeft() + QPointF(-side * 0.1, side * 0.1));
    }
    painter.restore();
}

} // namespace

ClipPreviewImage::ClipPreviewImage(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ClipPreviewImage::~ClipPreviewImage() = default;

QSize ClipPreviewImage::sizeHint() const {
    return {ThumbnailCache::kMaxWidth / 2, ThumbnailCache::kMaxHeight / 2};
}

void ClipPreviewImage::setClip(const Clip& clip, ThumbnailCache* cache) {
    const bool same = m_requested && cache == m_cache && clip.id == m_clip.id &&
                      clip.updatedAt == m_clip.updatedAt;
    m_clip = clip;
    m_cache = cache;
    if (same) {
        return;
    }
    m_requested = false;
    if (isVisible()) {
        request();
    }
}

void ClipPreviewImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_requested) {
        request();
    }
}

void ClipPreviewImage::request() {
    if (m_cache == nullptr || m_clip.id.isEmpty()) {
        return;
    }
    m_requested = true;
    disconnect(m_pendingConnection);
    m_pending = m_cache->get(m_clip);
    if (m_pending->isFinished()) {
        takeResult();
        return;
    }
    m_pendingConnection =
        connect(m_pending.get(), &PendingThumbnail::finished, this, &ClipPreviewImage::takeResult);
    setState(m_picture.isNull() ? State::Pending : State::Picture);
}

void ClipPreviewImage::takeResult() {
    if (!m_pending || !m_pending->isFinished()) {
        return;
    }
    const std::optional<QByteArray>& bytes = m_pending->bytes();
    QPixmap pixmap;
    if (!m_pending->failed() && bytes && pixmap.loadFromData(*bytes, "PNG")) {
        m_picture = pixmap;
        setState(State::Picture);
    } else {
        m_picture = QPixmap();
        setState(State::Broken);
    }
    update();
}

void ClipPreviewImage::setState(State state) {
    if (m_state == state) {
        return;
    }
    m_state = state;
    update();
    Q_EMIT stateChanged(state);
}

void ClipPreviewImage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRectF area = rect();
    if (m_state == State::Picture && !m_picture.isNull()) {
        // Fit inside, centred, never enlarged beyond the thumbnail's own size.
        const QSizeF own = m_picture.deviceIndependentSize();
        const qreal scale =
            std::min({area.width() / own.width(), area.height() / own.height(), 1.0});
        const QSizeF shown = own * scale;
        const QRectF target(area.center().x() - shown.width() / 2,
                            area.center().y() - shown.height() / 2, shown.width(), shown.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_picture, m_picture.rect());
        return;
    }
    if (m_state == State::Pending || m_state == State::Broken) {
        paintImageGlyph(painter, area, m_state == State::Broken);
    }
}

} // namespace lumo
