#pragma once

#include <QStringList>

namespace lumo {

// The switches of the host, found as substrings of the command line like the Windows host does.
struct CommandLine {
    QStringList arguments;        // everything after the program path, in order
    bool integrationTest = false; // "--conflict-held" anywhere in the whole command line
    bool child = false;           // a child window mode: no single-instance check
    bool hidden = false;          // "--hidden" anywhere after the program path

    static CommandLine parse(const QStringList& fullCommandLine);
};

} // namespace lumo
