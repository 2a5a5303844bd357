#pragma once
// Pieces the settings screens are built from: section cards, switch rows and drop-downs.

#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace lumo {

class GlassSwitch;

// A card with a bold title; returns the column its controls go in (the card is its widget).
QVBoxLayout* sectionCard(const QString& title, const QString& objectName, QVBoxLayout* column);

// A row with a title, an optional muted line under it and a switch on the right.
GlassSwitch* switchRow(const QString& title, const QString& subtitle, bool checked,
                       const QString& objectName, QVBoxLayout* column);

// A labelled drop-down of (label, value) items showing current; the row goes in column.
QComboBox* choiceRow(const QString& label, const QList<QPair<QString, QVariant>>& items,
                     const QVariant& current, const QString& objectName, QVBoxLayout* column);

// A muted, selectable line.
QLabel* noteLine(const QString& text, QVBoxLayout* column,
                 const QString& role = QStringLiteral("muted"));

// A button of a card; primary ones carry the accent colour.
QPushButton* actionButton(const QString& text, const QString& objectName, QWidget* parent,
                          bool primary = false);

// A row for buttons at the end of column (they keep their own width: end it with a stretch).
QHBoxLayout* buttonRow(QVBoxLayout* column);

// A part of column that shows or hides as a whole; its own column (layout()) spaces its content
// as column does, so the card looks the same whether the part is there or not.
QWidget* partOf(QVBoxLayout* column);
QVBoxLayout* columnOf(QWidget* part);

// Sets a style property ("variant", "role") and lets the style sheet see the change.
void setStyleProperty(QWidget* widget, const char* name, const QString& value);

} // namespace lumo
