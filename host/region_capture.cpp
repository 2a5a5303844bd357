#include "host/region_capture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace lumo {

std::optional<QImage> RegionCapture::grabScreens(QRect* virtualGeometry) {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return std::nullopt;
    }
    QRect logical;
    for (QScreen* screen : screens) {
        logical |= screen->geometry();
    }
    const qreal ratio = screens.first()->devicePixelRatio();
    QImage whole(logical.size() * ratio, QImage::Format_RGB32);
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (QScreen* screen : screens) {
        const QPixmap shot = screen->grabWindow(0);
        if (shot.isNull()) {
            return std::nullopt;
        }
        const QPoint at = (screen->geometry().topLeft() - logical.topLeft()) * ratio;
        painter.drawImage(at, shot.toImage());
    }
    painter.end();
    *virtualGeometry = logical;
    return whole;
}

RegionCapture::RegionCapture(QImage frozen, QRect geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint)
    , m_frozen(std::move(frozen)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setGeometry(geometry);
}

void RegionCapture::start() {
    show();
    raise();
    activateWindow();
    // Escape must reach this window whatever had the focus.
    grabKeyboard();
    grabMouse();
}

QRect RegionCapture::selection() const {
    // From the press to the release point: a drag of 200 pixels selects 200 pixels.
    return QRect(std::min(m_from.x(), m_to.x()), std::min(m_from.y(), m_to.y()),
                 std::abs(m_to.x() - m_from.x()), std::abs(m_to.y() - m_from.y()));
}

void RegionCapture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal ratio = qreal(m_frozen.width()) / qMax(1, width());
    p.drawImage(rect(), m_frozen);
    const QRect chosen = m_dragging ? selection() : QRect();
    QRegion shade(rect());
    if (!chosen.isEmpty()) {
        shade -= QRegion(chosen);
    }
    p.setClipRegion(shade);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
    p.setClipping(false);
    if (!chosen.isEmpty()) {
        p.setPen(QPen(QColor(0x5B, 0x48, 0xDB), 2));
        p.drawRect(chosen.adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawText(chosen.topLeft() + QPoint(4, -6), QStringLiteral("%1 × %2")
                                                         .arg(qRound(chosen.width() * ratio))
                                                         .arg(qRound(chosen.height() * ratio)));
    }
}

void RegionCapture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        finish(false);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_from = m_to = event->position().toPoint();
        update();
    }
}

void RegionCapture::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        m_to = event->position().toPoint();
        update();
    }
}

void RegionCapture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        return;
    }
    m_to = event->position().toPoint();
    finish(selection().width() >= 2 && selection().height() >= 2);
}

void RegionCapture::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(false);
    }
}

void RegionCapture::finish(bool accepted) {
    if (m_done) {
        return;
    }
    m_done = true;
    releaseKeyboard();
    releaseMouse();
    hide();
    if (accepted) {
        const qreal ratio = qreal(m_frozen.width()) / qMax(1, width());
        const QRect logical = selection();
        const QRect physical(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                             qRound(logical.width() * ratio), qRound(logical.height() * ratio));
        Q_EMIT captured(m_frozen.copy(physical.intersected(m_frozen.rect())));
    }
    close();
}

} // namespace lumo
