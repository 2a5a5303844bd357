#include "app/quickbar/ui/pin_window.h"

#include "app/core/errors.h"
#include "app/quickbar/pin_request.h"
#include "app/quickbar/ui/quick_bar_palette.h"
#include "app/theme/ui/failure_screen.h"
#include "app/theme/ui/window_placement.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace lumo {

PinScreen::PinScreen(QImage image, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_close(new QToolButton(this)) {
    setObjectName(u"pinScreen"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_close->setObjectName(u"pinClose"_s);
    m_close->setText(u"✕"_s);
    m_close->setToolTip(u"关闭钉住"_s);
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setStyleSheet(u"QToolButton { color: %1; border: none; }"_s.arg(
        quickbar::palette::pinHeaderText().name()));
    connect(m_close, &QToolButton::clicked, this, &PinScreen::closeWindow);
}

QRect PinScreen::imageRect() const {
    const QRect area = rect().adjusted(kMargin, kHeaderHeight, -kMargin, -kMargin);
    if (m_image.isNull() || area.isEmpty()) {
        return {};
    }
    // Whole, centred, scaled down to fit, never enlarged.
    const QSize fitted =
        m_image.size().scaled(area.size(), Qt::KeepAspectRatio).boundedTo(m_image.size());
    return {area.left() + (area.width() - fitted.width()) / 2,
            area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

QRect PinScreen::handleRect() const {
    return {width() - kHandleSize, height() - kHandleSize, kHandleSize, kHandleSize};
}

void PinScreen::resizeEvent(QResizeEvent*) {
    m_close->setGeometry(width() - kHeaderHeight, 0, kHeaderHeight, kHeaderHeight);
}

void PinScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(frame, quickbar::palette::pinBackground());
    painter.drawImage(imageRect(), m_image);

    painter.save();
    painter.setClipPath(frame);
    painter.fillRect(QRect(0, 0, width(), kHeaderHeight), quickbar::palette::pinHeader());
    painter.restore();
    painter.setPen(quickbar::palette::pinHeaderText());
    painter.drawText(
        QRect(12, 0, width() - 12 - kHeaderHeight, kHeaderHeight), Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(u"⚲  钉住截图 · 拖动顶部移动"_s, Qt::ElideRight,
                                         width() - 12 - kHeaderHeight));

    // Resize grip: three diagonal strokes in the corner.
    painter.setPen(QPen(quickbar::palette::pinHandle(), 1.5));
    const QRect handle = handleRect();
    for (int i = 1; i <= 3; ++i) {
        const int d = i * 7;
        painter.drawLine(handle.right() - d, handle.bottom() - 3, handle.right() - 3,
                         handle.bottom() - d);
    }
}

void PinScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    if (handleRect().contains(at)) {
        m_resizing = true;
        m_lastGlobal = event->globalPosition().toPoint();
        return;
    }
    if (at.y() < kHeaderHeight) {
        // The window system's own move loop; a manual move where it has none.
        QWindow* handle = window()->windowHandle();
        if (!handle || !handle->startSystemMove()) {
            m_moving = true;
            m_lastGlobal = event->globalPosition().toPoint();
        }
    }
}

void PinScreen::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (m_resizing) {
        const QPoint delta = global - m_lastGlobal;
        m_lastGlobal = global;
        QWidget* top = window();
        top->resize(pinResizeLimit(top->size() + QSize(delta.x(), delta.y())));
        return;
    }
    if (m_moving) {
        const QPoint delta = global - m_lastGlobal;
        m_lastGlobal = global;
        window()->move(window()->pos() + delta);
        return;
    }
    setCursor(handleRect().contains(event->position().toPoint()) ? Qt::SizeFDiagCursor
                                                                 : Qt::ArrowCursor);
}

void PinScreen::mouseReleaseEvent(QMouseEvent*) {
    m_resizing = false;
    m_moving = false;
}

void PinScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinScreen::closeWindow() {
    // Closing the host window ends the child process.
    window()->close();
}

Task<> openPinWindow(QWidget* window, QString requestPath) {
    // Done before the event loop turns, so that the host's first frame already shows the image
    // in the finished window.
    const LoadedPin pin = readPinRequest(requestPath);
    const QImage image = QImage::fromData(pin.image);
    if (image.isNull()) {
        throw FormatError(u"无法读取钉住的图片"_s);
    }
    window->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 0));
    window->setPalette(palette);
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setWindowTitle(u"Lumo · 钉住截图"_s);
    setWindowMinimumSize(window, QSize(PinLimits::kMinWidth, PinLimits::kMinHeight));
    placeWindow(window, QRect(qRound(pin.request.x), qRound(pin.request.y), int(pin.request.width),
                              int(pin.request.height)));
    auto* screen = new PinScreen(image);
    setWindowContent(window, screen);
    screen->setFocus();
    co_return;
}

} // namespace lumo
