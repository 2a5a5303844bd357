#pragma once

#include "app/core/async.h"

#include <QRect>
#include <QString>

namespace lumo {

// The few things the main process asks of the window that shows the library: notices, dialogs,
// its sections, its dialogs and the notepad it may show. The library page implements it; the main
// session and the library actions call it, and run without it (tests) by showing nothing.
class LibraryScreen {
public:
    virtual ~LibraryScreen() = default;

    // A short notice at the bottom of the window.
    virtual void notice(const QString& text) = 0;
    // A dialog with a title, a message and one button; completes when it is closed.
    virtual Task<> showDialog(QString title, QString message, QString button) = 0;
    // The main window's current bounds (pinned images are centred on it).
    virtual QRect windowBounds() const = 0;
    // The main window is visible and not minimised.
    virtual bool windowShown() const = 0;
    // Selects the clipboard section.
    virtual void showClipboard() = 0;
    // Closes the dialogs above the window (before the note window opens).
    virtual void closeDialogs() = 0;
    // After the window was shown: the keyboard focus into the search field when the clipboard
    // section is on top.
    virtual void afterWindowShown() = 0;
    // Whether the notepad fills the window (note-window mode).
    virtual bool notepadShown() const = 0;
    // The shown notepad saves its note and closes the note window; nothing without one.
    virtual Task<> saveAndCloseNote() = 0;
    // The shown notepad's unsaved text reaches the database; nothing without one.
    virtual Task<> flushNote() = 0;
};

} // namespace lumo
