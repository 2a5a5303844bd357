#pragma once
// Decisions of the desktop backends that need no desktop, so that every platform's tests run them.

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace lumo::platform::rules {

// The key a low-level key event reports (left and right variants 0xA0-0xA5 included) counts for
// one of the watched keys: a watched 0x10-0x12 stands for both sides, a watched side-specific
// code (0xA0-0xA5, 0x5B, 0x5C) only for itself.
bool keyEventConcerns(int eventKey, const QList<int>& watched);

// The dark title-bar attribute for the theme value "AppsUseLightTheme": dark when it is 0, light
// otherwise, and nothing (leave the title bar alone) when the value could not be read.
std::optional<bool> darkTitleBar(std::optional<quint32> appsUseLightTheme);

// A screen as the toolkit lays it out: its logical geometry, whose top-left corner is the
// physical one, and its scale.
struct ScreenLayout {
    QRect logical;
    qreal scale = 1;
};
// The toolkit's logical position of a physical screen point: within the screen that holds it,
// origin + (point - origin) / scale; on none of them, the point unchanged.
QPoint logicalFromPhysical(QPoint physical, const QList<ScreenLayout>& screens);

} // namespace lumo::platform::rules
