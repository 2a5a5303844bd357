#pragma once
// The one light theme of Lumo: palette, style sheet, metrics and colours as named constants.
// Screens take their colours from here and carry no colour literals of their own.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QMenu;
class QWidget;

namespace lumo {

class GlassTheme {
public:
    // Seed, surface and text colours of the light theme.
    static constexpr QRgb kSeed = 0xFF6754C8;
    static constexpr QRgb kSurface = 0xFFF2F2FC;
    static constexpr QRgb kText = 0xFF27304B;
    static constexpr QRgb kScaffold = 0xFFEDF0FB;

    // Corner radii in logical pixels.
    static constexpr int kCardRadius = 20;
    static constexpr int kDialogRadius = 24;
    static constexpr int kChipRadius = 12;
    static constexpr int kTileRadius = 14;
    static constexpr int kSnackRadius = 14;
    static constexpr int kPopupRadius = 12; // drop-down lists and menus

    static const QString kFontFamily;

    static QColor seed() { return QColor::fromRgba(kSeed); }
    static QColor text() { return QColor::fromRgba(kText); }
    static QColor mutedText();      // secondary lines
    static QColor faintText();      // footers, time stamps
    static QColor error();          // status lines and error texts
    static QColor glassFill();      // translucent white of cards and panels
    static QColor glassFillHover(); // the same under the pointer
    static QColor glassBorder();    // the thin white border
    static QColor shadow();         // soft shadow under panels
    static QColor seedTint();       // selected chips and entries
    static QColor iconHover();      // round hover spot behind icon buttons
    static QColor popupSurface();   // the opaque pale surface of lists and menus

    // The light theme: palette and style sheet for a root widget and everything below it.
    static GlassTheme light();

    const QPalette& palette() const { return m_palette; }
    const QString& styleSheet() const { return m_styleSheet; }
    QFont font() const;

    // Gives root and its children the palette, the font and the style sheet.
    void apply(QWidget* root) const;

    // Pop-ups are windows of their own. A drop-down list or a context menu takes the theme from
    // the themed window it belongs to; a menu without one (the tray menu) is given it here. Once
    // the theme is applied anywhere, every menu and drop-down list is cut to its rounded shape.
    static void themeMenu(QMenu* menu);

private:
    QPalette m_palette;
    QString m_styleSheet;
};

} // namespace lumo
