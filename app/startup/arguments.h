#pragma once

#include <QString>
#include <QStringList>

namespace lumo {

// Which of the four process modes the command-line arguments (without the program name) choose.
struct Route {
    enum class Mode { Main, QuickBar, Translation, Pin };
    Mode mode = Mode::Main;
    QString argument;    // the child mode's path argument; empty in main mode
    bool hidden = false; // main mode only: "--hidden" anywhere in the list

    bool operator==(const Route&) const = default;
};

Route routeArguments(const QStringList& arguments);

} // namespace lumo
