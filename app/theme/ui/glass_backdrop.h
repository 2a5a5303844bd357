#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;

namespace lumo {

// The backdrop every Lumo screen is drawn on: a pale diagonal gradient with three large, soft
// glows partly outside the edges. The child fills it.
class GlassBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit GlassBackdrop(QWidget* child = nullptr, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    void setChild(QWidget* child);

    // Paints the backdrop of a widget of the given size, for panels that blur what lies behind
    // them: the painter's origin is the backdrop's top left.
    static void paintBackdrop(QPainter& painter, const QSize& size);
    // The nearest backdrop that widget is drawn on, or nullptr.
    static GlassBackdrop* of(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Device pixels per pixel of the cached picture, in each direction.
    static constexpr int kCacheReduction = 4;

    QWidget* m_child = nullptr;
    QPixmap m_cache;
};

} // namespace lumo
