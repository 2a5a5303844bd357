#include "app/theme/ui/glass_theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// Cuts every pop-up window of the application (drop-down lists, menus) to the rounded shape its
// style sheet draws, whenever it is shown or resized: a window of its own cannot show the page
// through its corners. Watches the application once the theme is first applied.
class PopupShaper : public QObject {
public:
    static void install() {
        static PopupShaper* shaper = [] {
            auto* created = new PopupShaper(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(created);
            return created;
        }();
        Q_UNUSED(shaper);
    }

    static bool isPopup(const QWidget* widget) {
        return widget->isWindow() && (qobject_cast<const QMenu*>(widget) ||
                                      widget->inherits("QComboBoxPrivateContainer"));
    }

    static void shape(QWidget* popup) {
        QPainterPath path;
        path.addRoundedRect(QRectF(popup->rect()), GlassTheme::kPopupRadius,
                            GlassTheme::kPopupRadius);
        popup->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Resize) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (isPopup(widget)) {
                shape(widget);
            }
        }
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace

const QString GlassTheme::kFontFamily = u"Noto Sans CJK SC"_s;

QColor GlassTheme::mutedText() {
    return QColor(0x5b, 0x63, 0x7e);
}
QColor GlassTheme::faintText() {
    return QColor(0x7f, 0x86, 0x9f);
}
QColor GlassTheme::error() {
    return QColor(0xc6, 0x28, 0x28);
}
QColor GlassTheme::glassFill() {
    return QColor(255, 255, 255, 150);
}
QColor GlassTheme::glassFillHover() {
    return QColor(255, 255, 255, 205);
}
QColor GlassTheme::glassBorder() {
    return QColor(255, 255, 255, 215);
}
QColor GlassTheme::shadow() {
    return QColor(0x3a, 0x33, 0x80, 22);
}
QColor GlassTheme::seedTint() {
    return QColor(0x67, 0x54, 0xc8, 34);
}
QColor GlassTheme::popupSurface() {
    return QColor(0xfb, 0xfb, 0xfe);
}
QColor GlassTheme::iconHover() {
    return QColor(0x67, 0x54, 0xc8, 26);
}

QFont GlassTheme::font() const {
    QFont font(kFontFamily);
    font.setPointSizeF(10);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

GlassTheme GlassTheme::light() {
    GlassTheme theme;
    QPalette& p = theme.m_palette;
    const QColor seedColor = seed();
    const QColor textColor = text();
    p.setColor(QPalette::Window, QColor::fromRgba(kScaffold));
    p.setColor(QPalette::WindowText, textColor);
    p.setColor(QPalette::Base, QColor(255, 255, 255, 190));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(kSurface));
    p.setColor(QPalette::Text, textColor);
    p.setColor(QPalette::PlaceholderText, faintText());
    p.setColor(QPalette::Button, QColor::fromRgba(kSurface));
    p.setColor(QPalette::ButtonText, textColor);
    p.setColor(QPalette::Highlight, seedColor);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x2c, 0x2f, 0x45));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, seedColor);
    p.setColor(QPalette::Disabled, QPalette::Text, faintText());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, faintText());
    p.setColor(QPalette::Disabled, QPalette::WindowText, faintText());

    // Cards, chips, tiles and fields: translucent white, thin white borders, rounded corners.
    // Colours come from the constants above; the sheet only arranges them.
    const QString sheet = uR"(
QWidget { color: %1; }
QToolTip { color: white; background: #2c2f45; border: none; border-radius: 6px; padding: 4px 8px; }
QLabel[role="headline"] { font-size: 22pt; font-weight: 700; }
QLabel[role="title"] { font-size: 15pt; font-weight: 700; }
QLabel[role="heading"] { font-size: 12pt; font-weight: 700; }
QLabel[role="muted"] { color: %2; }
QLabel[role="faint"] { color: %3; font-size: 9pt; }
QLabel[role="error"] { color: %4; }
QLabel[role="brand"] { font-size: 17pt; font-weight: 800; color: %5; }
QLabel[weight="strong"] { font-weight: 600; }
QLabel[role="badge"] { background: rgba(103,84,200,26); border-radius: 14px; }
QLabel[role="tag"] { background: rgba(103,84,200,26); color: %5; border-radius: 9px; padding: 2px 9px;
  font-size: 9pt; font-weight: 600; }
QFrame[glass="card"] { background: rgba(255,255,255,150); border: 1px solid rgba(255,255,255,215);
  border-radius: 20px; }
QFrame[glass="card"][tappable="true"]:hover { background: rgba(255,255,255,205); }
QLineEdit { background: rgba(255,255,255,185); border: 1px solid rgba(255,255,255,230);
  border-radius: 14px; padding: 9px 14px 9px 38px; font-size: 11pt; selection-background-color: %5; }
QLineEdit:focus { border: 2px solid %5; padding: 8px 13px 8px 37px; }
QLineEdit[variant="field"] { padding: 9px 14px; }
QLineEdit[variant="field"]:focus { padding: 8px 13px; }
QLineEdit[variant="plain"] { padding: 9px 14px; }
QLineEdit[variant="plain"]:focus { padding: 8px 13px; }
QLineEdit[variant="title"] { background: transparent; border: none; border-radius: 0;
  padding: 4px 2px; font-size: 17pt; font-weight: 700; }
QLineEdit[variant="title"]:focus { border: none; padding: 4px 2px; }
QPlainTextEdit[variant="note"] { background: rgba(255,255,255,185); border: 1px solid rgba(255,255,255,230);
  border-radius: 16px; padding: 10px 8px; font-size: 11pt; selection-background-color: %5; }
QPlainTextEdit[variant="note"]:focus { border: 2px solid rgba(103,84,200,150); padding: 9px 7px; }
/* A drawer covers the page: an opaque sheet (no text shows through) over a scrim that dims it. */
QFrame[glass="scrim"] { background: rgba(39,48,75,100); border: none; }
QFrame[glass="drawer"] { background: rgb(246,246,253); border: 1px solid rgba(255,255,255,230);
  border-top-right-radius: 20px; border-bottom-right-radius: 20px; }
QPushButton { background: rgba(255,255,255,170); border: 1px solid rgba(255,255,255,230);
  border-radius: 12px; padding: 7px 16px; font-weight: 600; }
QPushButton:hover { background: rgba(255,255,255,235); }
QPushButton:pressed { background: rgba(103,84,200,40); }
/* Disabled: no fill, a faint outline and faded text, so that it never reads as a button to press. */
QPushButton:disabled { color: rgba(39,48,75,90); background: transparent;
  border: 1px solid rgba(39,48,75,38); }
QPushButton[variant="primary"] { background: %5; color: white; border: none; }
QPushButton[variant="primary"]:hover { background: #7565d3; }
QPushButton[variant="primary"]:pressed { background: #5846b5; }
QPushButton[variant="primary"]:disabled { background: rgba(103,84,200,70); color: rgba(255,255,255,190);
  border: none; }
QPushButton[variant="danger"] { background: %4; color: white; border: none; }
QPushButton[variant="danger"]:hover { background: #d64545; }
QPushButton[variant="danger"]:pressed { background: #a81f1f; }
QPushButton[variant="danger"]:disabled { background: rgba(198,40,40,70); color: rgba(255,255,255,190);
  border: none; }
QPushButton[variant="text"] { background: transparent; border: none; color: %5; padding: 6px 10px; }
QPushButton[variant="text"]:hover { background: rgba(103,84,200,26); }
QPushButton[variant="text"]:disabled { color: rgba(39,48,75,90); background: transparent; border: none; }
QPushButton[variant="chip"] { border-radius: 12px; padding: 6px 14px; font-weight: 500; }
QPushButton[variant="chip"]:checked { background: rgba(103,84,200,34); color: %5;
  border: 1px solid rgba(103,84,200,90); font-weight: 700; }
QToolButton { background: transparent; border: none; border-radius: 12px; padding: 6px; }
QToolButton:hover { background: rgba(103,84,200,26); }
QToolButton:pressed { background: rgba(103,84,200,50); }
QToolButton:disabled { background: transparent; color: rgba(39,48,75,90); }
QToolButton[variant="nav"] { border-radius: 14px; padding: 10px 14px; text-align: left;
  font-size: 10.5pt; font-weight: 500; }
QToolButton[variant="nav"]:checked { background: rgba(103,84,200,34); color: %5; font-weight: 700; }
QToolButton[variant="navChip"] { border-radius: 12px; padding: 4px 10px; font-size: 9pt; }
QToolButton[variant="navChip"]:checked { background: rgba(103,84,200,34); color: %5; font-weight: 700; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QAbstractScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px; }
QScrollBar::handle:vertical { background: rgba(39,48,75,60); border-radius: 3px; min-height: 40px; }
QScrollBar::handle:vertical:hover { background: rgba(39,48,75,110); }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 4px; }
QScrollBar::handle:horizontal { background: rgba(39,48,75,50); border-radius: 3px; min-width: 40px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QToolButton[variant="pill"] { background: rgba(255,255,255,170); border: 1px solid rgba(255,255,255,230);
  border-radius: 12px; padding: 7px 14px; font-weight: 600; }
QToolButton[variant="pill"]:hover { background: rgba(255,255,255,235); }
QToolButton[variant="pill"]::menu-indicator { image: none; width: 0; }
QPlainTextEdit[variant="field"], QTextBrowser[variant="field"] { background: rgba(255,255,255,150);
  border: 1px solid rgba(255,255,255,220); border-radius: 14px; padding: 8px 10px; font-size: 11pt;
  selection-background-color: %5; }
QPlainTextEdit[variant="field"]:focus { border: 1px solid %5; }
QComboBox { background: rgba(255,255,255,185); border: 1px solid rgba(255,255,255,230);
  border-radius: 12px; padding: 7px 14px; font-size: 10.5pt; combobox-popup: 0; }
QComboBox:hover { background: rgba(255,255,255,235); }
QComboBox:focus { border: 2px solid %5; padding: 6px 13px; }
QComboBox:disabled { color: %3; background: rgba(255,255,255,90); }
QComboBox::drop-down { border: none; width: 30px; }
QComboBox::down-arrow { image: none; width: 0; height: 0; }
QTextBrowser[tone="error"] { color: %4; }
/* Pop-ups: a drop-down list as a list under its field (never a menu with scroll arrows), and
   menus, on an opaque pale glass surface (a pop-up is a window of its own, nothing shows through)
   with the theme's rounded rows. */
QComboBoxPrivateContainer { background: %6; border: none; padding: 0; }
QComboBox QAbstractItemView { background: %6; border: 1px solid rgba(103,84,200,70);
  border-radius: 12px; padding: 6px; outline: none; font-size: 10.5pt;
  selection-background-color: rgba(103,84,200,34); selection-color: %5; }
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 12px; border-radius: 8px; }
QComboBox QAbstractItemView::item:hover { background: rgba(103,84,200,20); color: %1; }
QComboBox QAbstractItemView::item:selected { background: rgba(103,84,200,34); color: %5; }
QMenu { background: %6; border: 1px solid rgba(103,84,200,70); border-radius: 12px; padding: 6px;
  font-size: 10.5pt; }
QMenu::item { padding: 8px 32px 8px 14px; border-radius: 8px; min-width: 120px; }
QMenu::item:selected { background: rgba(103,84,200,34); color: %5; }
QMenu::item:disabled { color: %3; }
QMenu::separator { height: 1px; background: rgba(39,48,75,28); margin: 5px 10px; }
QProgressBar { background: rgba(103,84,200,30); border: none; border-radius: 2px; max-height: 4px; }
QProgressBar::chunk { background: %5; border-radius: 2px; }
)"_s.arg(textColor.name(), mutedText().name(), faintText().name(), error().name(), seedColor.name(),
         popupSurface().name());
    theme.m_styleSheet = sheet;
    return theme;
}

void GlassTheme::apply(QWidget* root) const {
    PopupShaper::install();
    root->setPalette(m_palette);
    root->setFont(font());
    root->setStyleSheet(m_styleSheet);
}

void GlassTheme::themeMenu(QMenu* menu) {
    light().apply(menu);
}

} // namespace lumo
