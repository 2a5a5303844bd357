#include "app/core/window_fit.h"

#include <algorithm>

namespace lumo::window_fit {

QSize fitSize(const QSize& wanted, const QMargins& frame, const QRect& area) {
    const int roomWidth = std::max(1, area.width() - frame.left() - frame.right());
    const int roomHeight = std::max(1, area.height() - frame.top() - frame.bottom());
    return {std::clamp(wanted.width(), 1, roomWidth), std::clamp(wanted.height(), 1, roomHeight)};
}

QRect fitRect(const QRect& wanted, const QMargins& frame, const QRect& area) {
    const QSize size = fitSize(wanted.size(), frame, area);
    // The frame's left and top edge, kept inside the area. Only an area smaller than the frame
    // itself leaves no room: the frame then starts at the area's corner.
    const int lastLeft = std::max(area.left(), area.left() + area.width() - size.width() -
                                                   frame.left() - frame.right());
    const int lastTop = std::max(area.top(), area.top() + area.height() - size.height() -
                                                 frame.top() - frame.bottom());
    const int left = std::clamp(wanted.x() - frame.left(), area.left(), lastLeft);
    const int top = std::clamp(wanted.y() - frame.top(), area.top(), lastTop);
    return {QPoint(left + frame.left(), top + frame.top()), size};
}

QRect centredRect(const QSize& wanted, const QMargins& frame, const QRect& area) {
    const QSize size = fitSize(wanted, frame, area);
    const QSize outer = size.grownBy(frame);
    const QPoint topLeft(area.x() + (area.width() - outer.width()) / 2,
                         area.y() + (area.height() - outer.height()) / 2);
    return fitRect(QRect(topLeft + QPoint(frame.left(), frame.top()), size), frame, area);
}

} // namespace lumo::window_fit
