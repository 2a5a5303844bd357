#pragma once

#include "app/core/async.h"

#include <QObject>

#include <functional>

namespace lumo {

class ClipStore;
class DesktopChannel;

// Owner of what the desktop does around the main window. Created once in main mode on the store;
// the library page initialises it. So far it shows and hides the window through the host, keeps
// the note-window mode with its close callback, and quits.
class DesktopController : public QObject {
    Q_OBJECT
public:
    DesktopController(ClipStore& store, DesktopChannel& channel, QObject* parent = nullptr);

    Task<> show();
    Task<> hide();

    bool noteWindowMode() const { return m_noteWindowMode; }
    void setNoteWindowMode(bool on);
    // Saves and closes the open note; installed by the library page, may be empty.
    void setNoteCloseCallback(std::function<Task<>()> callback);
    const std::function<Task<>()>& noteCloseCallback() const { return m_noteClose; }

    // Closes the database after the work already asked for, then ends the process with code 0.
    Task<> quit();

Q_SIGNALS:
    void changed();

private:
    ClipStore& m_store;
    DesktopChannel& m_channel;
    AsyncMutex m_lock;
    bool m_noteWindowMode = false;
    bool m_quitting = false;
    std::function<Task<>()> m_noteClose;
};

} // namespace lumo
