#pragma once

#include "app/core/async.h"

#include <QPointer>
#include <QString>

#include <optional>

class QFileDialog;

namespace lumo {

// Opens a prepared file dialog with open() (never exec(): it runs in the application's own event
// loop) and gives its first selected path once it is accepted; nothing when it is cancelled or
// gone. The dialog is deleted afterwards.
Task<std::optional<QString>> chooseWithFileDialog(QPointer<QFileDialog> dialog);

} // namespace lumo
