#pragma once
// Lumo's line icons, drawn from small SVG bodies in any colour and at the device pixel ratio.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace lumo {

class GlassIcons {
public:
    // Names: home, extension, clipboard, tune, person, layers, pause, play, tray, search, star,
    // starFilled, delete, copy, image, link, note, translate, pin, brokenImage, collect, bolt,
    // back, block, notepad, close, check, sync, menu, history, add, pinFilled, visibility,
    // visibilityOff, expand, power, folder, info, shield.
    static QPixmap pixmap(const QString& name, const QColor& color, int size, qreal dpr);
    // An icon with the normal colour and a paler colour when disabled.
    static QIcon icon(const QString& name, const QColor& color, int size = 20);
    static void paint(QPainter& painter, const QRectF& rect, const QString& name,
                      const QColor& color);
};

} // namespace lumo
