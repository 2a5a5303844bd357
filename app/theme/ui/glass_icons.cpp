#include "app/theme/ui/glass_icons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// 24 × 24 line drawings; "C" stands for the colour.
const QHash<QString, QString>& bodies() {
    static const QHash<QString, QString>
        table{
            {u"home"_s,
             uR"(<path d="M4 10.5 12 4l8 6.5V19a1 1 0 0 1-1 1h-4.5v-5.5h-5V20H5a1 1 0 0 1-1-1z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"_s},
            {u"extension"_s,
             uR"(<path d="M5 8h3.2a2.3 2.3 0 1 1 4.6 0H16v3.2a2.3 2.3 0 1 1 0 4.6V19H12.8a2.3 2.3 0 1 0-4.6 0H5v-3.2a2.3 2.3 0 1 0 0-4.6z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"_s},
            {u"clipboard"_s,
             uR"(<rect x="5" y="5" width="14" height="16" rx="2.5" fill="none" stroke="C" stroke-width="1.8"/><rect x="9" y="3" width="6" height="4" rx="1.2" fill="none" stroke="C" stroke-width="1.8"/><path d="M9 12h6M9 16h4" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"_s},
            {u"tune"_s,
             uR"(<path d="M4 7h9M17 7h3M4 12h3M11 12h9M4 17h11M19 17h1" stroke="C" stroke-width="1.8" stroke-linecap="round"/><circle cx="15" cy="7" r="2" fill="none" stroke="C" stroke-width="1.8"/><circle cx="9" cy="12" r="2" fill="none" stroke="C" stroke-width="1.8"/><circle cx="17" cy="17" r="2" fill="none" stroke="C" stroke-width="1.8"/>)"_s},
            {u"person"_s,
             uR"(<circle cx="12" cy="8.5" r="3.7" fill="none" stroke="C" stroke-width="1.8"/><path d="M4.8 20c.8-3.7 3.7-5.6 7.2-5.6s6.4 1.9 7.2 5.6" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"_s},
            {u"layers"_s,
             uR"(<path d="M12 4 3.5 8.5 12 13l8.5-4.5z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="m3.5 12.5 8.5 4.5 8.5-4.5M3.5 16.2 12 20.7l8.5-4.5" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"/>)"_s},
            {u"pause"_s,
             uR"(<rect x="6.5" y="5" width="3.6" height="14" rx="1.2" fill="C"/><rect x="13.9" y="5" width="3.6" height="14" rx="1.2" fill="C"/>)"_s},
            {u"play"_s,
             uR"(<path d="M8 5.5v13a1 1 0 0 0 1.5.9l10-6.5a1 1 0 0 0 0-1.7l-10-6.5A1 1 0 0 0 8 5.5z" fill="C"/>)"_s},
            {u"tray"_s,
             uR"(<path d="M12 3.5v10M8 9.5l4 4 4-4" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/><path d="M4 14v4a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-4" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"_s},
            {u"search"_s,
             uR"(<circle cx="10.5" cy="10.5" r="6" fill="none" stroke="C" stroke-width="1.9"/><path d="m15 15 5 5" stroke="C" stroke-width="1.9" stroke-linecap="round"/>)"_s},
            {u"star"_s,
             uR"(<path d="m12 3.8 2.5 5.1 5.6.8-4 4 .9 5.6-5-2.6-5 2.6.9-5.6-4-4 5.6-.8z" fill="none" stroke="C" stroke-width="1.7" stroke-linejoin="round"/>)"_s},
            {u"starFilled"_s,
             uR"(<path d="m12 3.8 2.5 5.1 5.6.8-4 4 .9 5.6-5-2.6-5 2.6.9-5.6-4-4 5.6-.8z" fill="C" stroke="C" stroke-width="1.7" stroke-linejoin="round"/>)"_s},
            {u"delete"_s, uR"(<path d="M4.5 7h15M9.5 7V4.8h5V7M6.5 7l.9 12.2a1.5 1.5 0 0 0 1.5 1.3h6.2a1.5 1.5 0 0 0 1.5-1.3L17.5 7M10.2 11v5.5M13.8 11v5.5" fill="none" stroke="C" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"copy"_s,
             uR"(<rect x="8.5" y="8.5" width="11" height="12" rx="2" fill="none" stroke="C" stroke-width="1.7"/><path d="M15.5 5.5V5a1.5 1.5 0 0 0-1.5-1.5H6A1.5 1.5 0 0 0 4.5 5v9.5A1.5 1.5 0 0 0 6 16h.5" fill="none" stroke="C" stroke-width="1.7" stroke-linecap="round"/>)"_s},
            {u"image"_s,
             uR"(<rect x="3.5" y="4.5" width="17" height="15" rx="2.5" fill="none" stroke="C" stroke-width="1.8"/><circle cx="9" cy="9.5" r="1.7" fill="C"/><path d="m4 17 4.8-4.6 3.4 3.2 3-2.8 4.8 4.4" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"_s},
            {u"link"_s,
             uR"(<path d="M10.3 13.7a3.8 3.8 0 0 0 5.4 0l3-3a3.8 3.8 0 0 0-5.4-5.4l-1.2 1.2M13.7 10.3a3.8 3.8 0 0 0-5.4 0l-3 3a3.8 3.8 0 0 0 5.4 5.4l1.2-1.2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"_s},
            {u"note"_s,
             uR"(<path d="M6.5 3.5h8l4 4v11.5a1.5 1.5 0 0 1-1.5 1.5h-10.5A1.5 1.5 0 0 1 5 19V5a1.5 1.5 0 0 1 1.5-1.5z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="M8.5 12h7M8.5 15.5h5" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"_s},
            {u"visibility"_s,
             uR"(<path d="M2.8 12C4.8 7.9 8.1 5.8 12 5.8s7.2 2.1 9.2 6.2c-2 4.1-5.3 6.2-9.2 6.2S4.8 16.1 2.8 12z" fill="none" stroke="C" stroke-width="1.7" stroke-linejoin="round"/><circle cx="12" cy="12" r="3" fill="none" stroke="C" stroke-width="1.7"/>)"_s},
            {u"visibilityOff"_s,
             uR"(<path d="M2.8 12C4.8 7.9 8.1 5.8 12 5.8s7.2 2.1 9.2 6.2c-2 4.1-5.3 6.2-9.2 6.2S4.8 16.1 2.8 12z" fill="none" stroke="C" stroke-width="1.7" stroke-linejoin="round"/><circle cx="12" cy="12" r="3" fill="none" stroke="C" stroke-width="1.7"/><path d="M4 4l16 16" stroke="C" stroke-width="1.7" stroke-linecap="round"/>)"_s},
            {u"translate"_s,
             uR"(<path d="M3.5 6h9M8 4v2c0 4-2 7-4.5 8.5M5.5 9.5c1.2 2.2 3 3.8 5.5 4.8" fill="none" stroke="C" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round"/><path d="m12 20 4-10 4 10M13.4 16.8h5.2" fill="none" stroke="C" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"pin"_s,
             uR"(<path d="M9 3.8h6M10 4v5.5L7 13h10l-3-3.5V4M12 13v7.2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"brokenImage"_s,
             uR"(<path d="M20.5 11V7a2.5 2.5 0 0 0-2.5-2.5H6A2.5 2.5 0 0 0 3.5 7v4l3-2 3 3 3-3 3 3 3-2zM3.5 14.5V17A2.5 2.5 0 0 0 6 19.5h12a2.5 2.5 0 0 0 2.5-2.5v-2.5l-2-1.5-3 3-3-3-3 3-3-3z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)"_s},
            {u"expand"_s,
             uR"(<path d="m7 10 5 5 5-5" fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"power"_s,
             uR"(<path d="M12 3.5v8" stroke="C" stroke-width="1.8" stroke-linecap="round"/><path d="M7.2 6.6a7 7 0 1 0 9.6 0" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"_s},
            {u"folder"_s,
             uR"(<path d="M3.5 7A1.5 1.5 0 0 1 5 5.5h4.2l2 2.2H19A1.5 1.5 0 0 1 20.5 9.2V18a1.5 1.5 0 0 1-1.5 1.5H5A1.5 1.5 0 0 1 3.5 18z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"_s},
            {u"info"_s,
             uR"(<circle cx="12" cy="12" r="8.3" fill="none" stroke="C" stroke-width="1.8"/><path d="M12 11v5.5" stroke="C" stroke-width="1.9" stroke-linecap="round"/><circle cx="12" cy="7.8" r="1.1" fill="C"/>)"_s},
            {u"shield"_s,
             uR"(<path d="M12 3.5 5 6.2v5.3c0 4.3 2.9 7.6 7 9 4.1-1.4 7-4.7 7-9V6.2z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="m9 12 2.2 2.2L15.2 10" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"collect"_s,
             uR"(<rect x="4" y="4" width="16" height="16" rx="4" fill="none" stroke="C" stroke-width="2"/><path d="M12 8.5v7M8.5 12h7" stroke="C" stroke-width="2" stroke-linecap="round"/>)"_s},
            {u"bolt"_s,
             uR"(<path d="M13.5 3 5 13.5h6.2L10.5 21 19 10.5h-6.2z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)"_s},
            {u"back"_s,
             uR"(<path d="M19 12H5M11 6l-6 6 6 6" fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"block"_s,
             uR"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="1.8"/><path d="m6 6 12 12" stroke="C" stroke-width="1.8"/>)"_s},
            {u"notepad"_s,
             uR"(<path d="M5 4.5h10.5l3.5 3.5v11.5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1v-14a1 1 0 0 1 1-1z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><path d="m9 15.5 1-3 5.5-5.5 2 2-5.5 5.5z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)"_s},
            {u"close"_s,
             uR"(<path d="m6.5 6.5 11 11M17.5 6.5l-11 11" stroke="C" stroke-width="1.9" stroke-linecap="round"/>)"_s},
            {u"check"_s,
             uR"(<path d="m5 12.5 4.5 4.5L19 7.5" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"sync"_s,
             uR"(<path d="M19 12a7 7 0 0 1-12.2 4.7M5 12a7 7 0 0 1 12.2-4.7" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/><path d="M17.5 3.5v4h-4M6.5 20.5v-4h4" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"menu"_s,
             uR"(<path d="M4.5 7h15M4.5 12h15M4.5 17h15" stroke="C" stroke-width="1.9" stroke-linecap="round"/>)"_s},
            {u"history"_s,
             uR"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4.5 9" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/><path d="M4.5 4.8V9h4.2M12 8v4.3l3 1.9" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"_s},
            {u"add"_s,
             uR"(<path d="M12 5v14M5 12h14" stroke="C" stroke-width="2" stroke-linecap="round"/>)"_s},
            {u"pinFilled"_s,
             uR"(<path d="M9 3.8h6M10 4v5.5L7 13h10l-3-3.5V4z" fill="C" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/><path d="M12 13v7.2" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"_s},
        };
    return table;
}

QByteArray svgFor(const QString& name, const QColor& color) {
    QString body = bodies().value(name);
    body.replace(u"\"C\""_s, u'"' + color.name() + u'"');
    return (uR"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" opacity=")"_s +
            QString::number(color.alphaF(), 'f', 3) + u"\">"_s + body + u"</svg>"_s)
        .toUtf8();
}

} // namespace

QPixmap GlassIcons::pixmap(const QString& name, const QColor& color, int size, qreal dpr) {
    const int px = qMax(1, qRound(size * dpr));
    QPixmap pixmap(px, px);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svgFor(name, color));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, px, px));
    painter.end();
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

QIcon GlassIcons::icon(const QString& name, const QColor& color, int size) {
    // Screens ask again on every state change (the pause button, for one): render each icon once.
    static QHash<QString, QIcon> cache;
    const QString key =
        name + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(size);
    auto it = cache.find(key);
    if (it != cache.end()) {
        return *it;
    }
    QIcon icon;
    QColor disabled = color;
    disabled.setAlphaF(color.alphaF() * 0.38);
    for (qreal dpr : {1.0, 2.0}) {
        icon.addPixmap(pixmap(name, color, size, dpr), QIcon::Normal);
        icon.addPixmap(pixmap(name, disabled, size, dpr), QIcon::Disabled);
    }
    return *cache.insert(key, icon);
}

void GlassIcons::paint(QPainter& painter, const QRectF& rect, const QString& name,
                       const QColor& color) {
    // Rendered through a cached pixmap: the SVG is parsed once per name, colour and size.
    static QHash<QString, QPixmap> cache;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int size = qRound(rect.width());
    const QString key = name + u'|' + QString::number(color.rgba(), 16) + u'|' +
                        QString::number(size) + u'|' + QString::number(dpr);
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.insert(key, pixmap(name, color, size, dpr));
    }
    painter.drawPixmap(rect.topLeft(), *it);
}

} // namespace lumo
