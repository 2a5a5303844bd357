#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace lumo {

// The screen frozen at one moment, shown full-screen; the user drags a rectangle. Escape, a right
// click or a click without a drag cancels.
class RegionCapture : public QWidget {
    Q_OBJECT
public:
    // Grabs every screen now. Nothing when a screen cannot be read.
    static std::optional<QImage> grabScreens(QRect* virtualGeometry);

    // frozen: the whole virtual desktop in physical pixels, covering geometry (logical).
    RegionCapture(QImage frozen, QRect geometry);

    void start();

Q_SIGNALS:
    // The chosen part of the frozen picture, in physical pixels.
    void captured(const QImage& region);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect selection() const;
    void finish(bool accepted);

    QImage m_frozen;
    bool m_dragging = false;
    QPoint m_from;
    QPoint m_to;
    bool m_done = false;
};

} // namespace lumo
