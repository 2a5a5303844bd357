#include "tests/support/test_images.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace lumo::test {

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray solidPng(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return pngBytes(image);
}

QImage renderTextLine(const QString& text, int pixelSize) {
    QFont font(u"Noto Sans CJK SC"_s);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 4 * pixelSize, metrics.height() * 3,
                 QImage::Format_RGB32);
    image.fill(QColor(0xF7, 0xF8, 0xFA));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x24, 0x30));
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace lumo::test
