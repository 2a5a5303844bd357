#pragma once
// Every colour and metric of the quick bar and the pin window, in one place, so that the screens
// can take them from the shared glass theme once it exists.

#include <QColor>

namespace lumo::quickbar::palette {

inline QColor imageBand() { return QColor::fromRgba(0xFFBA63B9); }
inline QColor linkBand() { return QColor::fromRgba(0xFF16AA81); }
inline QColor textBand() { return QColor::fromRgba(0xFF6273DB); }
inline constexpr double kBandOpacity = 0.82;
inline QColor selectedBorder() { return QColor::fromRgba(0xFF5345C9); }
inline QColor cardBorder() { return QColor(255, 255, 255, 153); } // white at 60 %
inline constexpr int kSelectedBorderWidth = 2;

// Light glass backdrop of the bar and its panels.
inline QColor backdrop() { return QColor(246, 247, 252, 224); }
inline QColor headerPanel() { return QColor(255, 255, 255, 170); }
inline QColor cardFill() { return QColor(255, 255, 255, 230); }
inline QColor primaryText() { return QColor(0x1F, 0x23, 0x3A); }
inline QColor secondaryText() { return QColor(0x6B, 0x70, 0x86); }
inline QColor bandText() { return QColor(255, 255, 255); }

// Pin window: dark, semi-transparent.
inline QColor pinBackground() { return QColor(18, 20, 28, 200); }
inline QColor pinHeader() { return QColor(40, 44, 58, 215); }
inline QColor pinHeaderText() { return QColor(235, 237, 245); }
inline QColor pinHandle() { return QColor(255, 255, 255, 120); }

} // namespace lumo::quickbar::palette
