#pragma once
// The one way Lumo sizes and places its top-level windows: every size and position asked for is
// fitted into the available area of the window's screen (window_fit), so that no window opens
// larger than the screen or with its title bar off it, at any scale.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace lumo {

// The frame the window system draws around window: as measured once it is shown; before that,
// room for a usual title bar and border (nothing for a frameless window); while it is hidden or
// minimised, the measured frame with a second title bar's room below.
QMargins windowFrame(const QWidget* window);
// The available area of the screen under rect's centre, else of the window's own screen.
QRect availableArea(const QWidget* window, const QRect& rect);

// Gives window the client rectangle wanted, fitted.
void placeWindow(QWidget* window, const QRect& wanted);
// Resizes window where it stands, fitted.
void resizeWindow(QWidget* window, const QSize& size);
// Gives window the fitted size and centres it on its screen.
void centreWindow(QWidget* window, const QSize& size);
// A minimum size larger than the screen would push the window off it: it is cut down too.
void setWindowMinimumSize(QWidget* window, const QSize& size);

} // namespace lumo
