#pragma once
// Building blocks of the translation settings dialogs: a labelled field with an
// optional help line, and a switch row with a subtitle.

#include <QString>

class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace lumo {

class GlassSwitch;

// Adds to column: the label above field, and below it the help line when one is
// given.
void addFieldRow(QVBoxLayout* column, const QString& label, QWidget* field,
                 const QString& help = QString());
// A plain field in the dialogs' style.
QLineEdit* dialogField(const QString& objectName, QWidget* parent);
// Adds a row with title and subtitle on the left and the switch on the right.
void addSwitchRow(QVBoxLayout* column, const QString& title, const QString& subtitle,
                  GlassSwitch* toggle);

} // namespace lumo
