#pragma once

#include "app/core/async.h"

#include <QString>

class QWidget;

namespace lumo {

class DesktopChannel;

// The translation window of a child process: reads and deletes the request, opens the database it
// names, and shows the translation dialog for its clip in window, always on top. Closing the
// dialog closes the database and then the window, which ends the process with exit code 0.
// Throws for a request that cannot be read or a clip that is gone; the caller shows the start-up
// failure screen then.
Task<> openTranslationWindow(QWidget* window, DesktopChannel* channel, QString requestPath);

} // namespace lumo
