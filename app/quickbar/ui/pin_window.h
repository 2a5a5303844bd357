#pragma once

#include "app/core/async.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class QToolButton;

namespace lumo {

// The content of a pin window: the image on a dark translucent ground, a 34-pixel header that
// moves the window, a close button, and a 32 × 32 resize handle in the bottom-right corner.
class PinScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 34;
    static constexpr int kMargin = 8;
    static constexpr int kHandleSize = 32;

    explicit PinScreen(QImage image, QWidget* parent = nullptr);

    // Where the image is drawn inside the screen.
    QRect imageRect() const;
    QRect handleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void closeWindow();

    QImage m_image;
    QToolButton* m_close;
    bool m_resizing = false;
    bool m_moving = false;
    QPoint m_lastGlobal;
};

// The child mode's entry: reads and deletes the request and its image, sets the window up and
// shows the pin screen in it. Throws on a failed start.
Task<> openPinWindow(QWidget* window, QString requestPath);

} // namespace lumo
