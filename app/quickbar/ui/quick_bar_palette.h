#pragma once
// Every colour and metric of the quick bar and the pin window, in one place: the kind bands and
// the dark pin window are the bar's own, the rest comes from the shared glass theme.

#include "app/theme/ui/glass_theme.h"

#include <QColor>

namespace lumo::quickbar::palette {

inline QColor imageBand() {
    return QColor::fromRgba(0xFFBA63B9);
}
inline QColor linkBand() {
    return QColor::fromRgba(0xFF16AA81);
}
inline QColor textBand() {
    return QColor::fromRgba(0xFF6273DB);
}
inline constexpr double kBandOpacity = 0.82;
inline QColor selectedBorder() {
    return QColor::fromRgba(0xFF5345C9);
}
inline QColor cardBorder() {
    return QColor(255, 255, 255, 153);
} // white at 60 %
inline constexpr int kSelectedBorderWidth = 2;

// Light glass backdrop of the bar and its panels.
inline QColor backdrop() {
    return QColor(246, 247, 252, 200);
}
inline QColor headerPanel() {
    return QColor(255, 255, 255, 170);
}
inline QColor cardFill() {
    return QColor(255, 255, 255, 230);
}
inline QColor primaryText() {
    return GlassTheme::text();
}
inline QColor secondaryText() {
    return GlassTheme::mutedText();
}
inline QColor noticeText() {
    return GlassTheme::error();
}
inline QColor bandText() {
    return QColor(255, 255, 255);
}

// Pin window: dark, semi-transparent.
inline QColor pinBackground() {
    return QColor(18, 20, 28, 200);
}
inline QColor pinHeader() {
    return QColor(40, 44, 58, 215);
}
inline QColor pinHeaderText() {
    return QColor(235, 237, 245);
}
inline QColor pinHandle() {
    return QColor(255, 255, 255, 120);
}

} // namespace lumo::quickbar::palette
