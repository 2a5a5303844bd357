#include "host/platform/desktop_rules.h"

#include <QtMath>

namespace lumo::platform::rules {

namespace {

// The side-neutral key of a left or right modifier code; other codes stay.
int neutralKey(int key) {
    switch (key) {
    case 0xA0:
    case 0xA1:
        return 0x10;
    case 0xA2:
    case 0xA3:
        return 0x11;
    case 0xA4:
    case 0xA5:
        return 0x12;
    default:
        return key;
    }
}

} // namespace

bool keyEventConcerns(int eventKey, const QList<int>& watched) {
    return watched.contains(eventKey) || watched.contains(neutralKey(eventKey));
}

std::optional<bool> darkTitleBar(std::optional<quint32> appsUseLightTheme) {
    if (!appsUseLightTheme) {
        return std::nullopt;
    }
    return *appsUseLightTheme == 0;
}

QPoint logicalFromPhysical(QPoint physical, const QList<ScreenLayout>& screens) {
    for (const ScreenLayout& screen : screens) {
        const QPoint origin = screen.logical.topLeft();
        const QRect native(origin, QSize(qCeil(screen.logical.width() * screen.scale),
                                         qCeil(screen.logical.height() * screen.scale)));
        if (native.contains(physical)) {
            const QPointF offset = QPointF(physical - origin) / screen.scale;
            return origin + QPoint(qFloor(offset.x()), qFloor(offset.y()));
        }
    }
    return physical;
}

} // namespace lumo::platform::rules
