#pragma once
// Where a top-level window goes on its screen: never larger than the screen's available area
// (the frame the window system draws around it included), and never off it.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace lumo::window_fit {

// The client size that fits: wanted, cut down to what area leaves once frame is added.
QSize fitSize(const QSize& wanted, const QMargins& frame, const QRect& area);

// The client rectangle for wanted: its size as fitSize gives it, moved as little as needed for
// the frame to lie inside area.
QRect fitRect(const QRect& wanted, const QMargins& frame, const QRect& area);

// A client rectangle of the fitting size whose frame is centred in area.
QRect centredRect(const QSize& wanted, const QMargins& frame, const QRect& area);

} // namespace lumo::window_fit
