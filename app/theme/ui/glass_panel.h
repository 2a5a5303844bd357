#pragma once

#include <QImage>
#include <QWidget>

namespace lumo {

// A translucent panel: blurs what lies behind it (the backdrop) with a Gaussian blur of the given
// strength, draws a translucent white fill with a thin white border and a soft shadow, and clips
// its content to the rounded shape. The content goes into layout().
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    GlassPanel(int radius, int padding, qreal blur, QWidget* parent = nullptr);

    int radius() const { return m_radius; }
    qreal blur() const { return m_blur; }
    // Room left around the shape for the shadow.
    static constexpr int kShadowMargin = 6;

    // A three-pass box blur with the spread of a Gaussian of this sigma, in place.
    static void gaussianBlur(QImage& image, qreal sigma);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF shape() const;
    QPainterPath clipPath() const;
    const QImage& blurredBehind(qreal dpr);

    // Device pixels per pixel of the blurred picture, in each direction.
    static constexpr int kBlurReduction = 4;

    int m_radius;
    qreal m_blur;
    QImage m_blurred;
    QRect m_blurredFor;   // geometry in backdrop coordinates the cache was made for
    QSize m_backdropSize; // size of the backdrop the cache was made for
    qreal m_blurredDpr = 0;
};

} // namespace lumo
