#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace lumo {

// A word-wrapped label styled by the theme's text role ("headline", "heading", "muted", "faint",
// "error"…); an empty role keeps the plain text style.
QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent);

// A round tinted spot (44 pixels) with a 24-pixel icon in the seed colour.
QLabel* iconBadge(const QString& icon, QWidget* parent);

// Makes area a frameless, vertically scrolling page and returns the column its content goes in
// (the standard page margins, the given spacing); the column's widget is the parent for content.
QVBoxLayout* scrollPageColumn(QScrollArea* area, int spacing);

// A search field with a clear button and the faint search icon at its left, centred in the
// field's height (the style sheet leaves room for it).
QLineEdit* makeSearchField(const QString& placeholder, int height, QWidget* parent);

} // namespace lumo
