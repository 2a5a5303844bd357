#include "app/library/ui/clip_preview_image.h"

#include "app/library/thumbnail_cache.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"

#include <QPainter>

#include <algorithm>

namespace lumo {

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

void ClipPreviewImage::paintPicture(QPainter& painter, const QRectF& area,
                                    const ClipThumbnails::Picture& picture) {
    if (!picture.image.isNull()) {
        const QSizeF own = QSizeF(picture.image.size()) / picture.image.devicePixelRatio();
        const qreal scale =
            std::min({area.width() / own.width(), area.height() / own.height(), 1.0});
        const QSizeF shown = own * scale;
        const QRectF target(area.center().x() - shown.width() / 2,
                            area.center().y() - shown.height() / 2, shown.width(), shown.height());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture.image);
        painter.restore();
        return;
    }
    const bool broken = picture.state != ClipThumbnails::State::Pending;
    QColor colour = GlassTheme::faintText();
    colour.setAlpha(broken ? 220 : 130);
    const qreal side = std::min({area.width(), area.height(), 40.0});
    if (side <= 4) {
        return;
    }
    GlassIcons::paint(
        painter, QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side),
        broken ? QStringLiteral("brokenImage") : QStringLiteral("image"), colour);
}

void ClipPreviewImage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    ClipThumbnails::Picture picture;
    switch (m_state) {
    case State::Empty:
        return;
    case State::Pending:
        picture.state = ClipThumbnails::State::Pending;
        break;
    case State::Picture:
        picture.state = ClipThumbnails::State::Ready;
        picture.image = m_picture.toImage();
        break;
    case State::Broken:
        picture.state = ClipThumbnails::State::Broken;
        break;
    }
    paintPicture(painter, rect(), picture);
}

} // namespace lumo
