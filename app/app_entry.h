#pragma once
// The entry of the application module: the host hands over its window, its channel and the
// command-line arguments, and runs the event loop afterwards.

#include <QStringList>
#include <QtGlobal>

class QWidget;

#if defined(LUMO_APP_LIBRARY)
#define LUMO_APP_EXPORT Q_DECL_EXPORT
#else
#define LUMO_APP_EXPORT Q_DECL_IMPORT
#endif

namespace lumo {

class DesktopChannel;

struct HostContext {
    QWidget* window = nullptr;           // the host's top-level window
    DesktopChannel* channel = nullptr;   // lives as long as the window
    QStringList arguments;               // the command line without the program, in order
    QString applicationSupportDirectory; // the per-user application-support directory
    QString dataDirectory;               // read-only data installed with the program
};

// Routes the arguments to main mode or a child mode and starts it. Returns at once; failures end
// on the start-up failure screen in the host window.
LUMO_APP_EXPORT void startApplication(const HostContext& context);

} // namespace lumo
