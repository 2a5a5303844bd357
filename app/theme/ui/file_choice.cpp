#include "app/theme/ui/file_choice.h"

#include <QCoroSignal>
#include <QFileDialog>

namespace lumo {

Task<std::optional<QString>> chooseWithFileDialog(QPointer<QFileDialog> dialog) {
    if (!dialog) {
        co_return std::nullopt;
    }
    dialog->open();
    auto finishing = qCoro(dialog.data(), &QFileDialog::finished);
    const int result = co_await finishing;
    // Deleted only now: a dialog that deletes itself on close is gone before the queued
    // resumption of this coroutine reaches it, and the choice would never end.
    std::optional<QString> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        chosen = dialog->selectedFiles().constFirst();
    }
    if (dialog) {
        dialog->deleteLater();
    }
    co_return chosen;
}

} // namespace lumo
