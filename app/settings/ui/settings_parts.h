#pragma once
// Pieces the settings screens are built from: section cards, switch rows and drop-downs.

#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QLabel;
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

} // namespace lumo
