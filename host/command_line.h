#pragma once

#include <QStringList>

namespace lumo {

// The switches of the host, found as substrings of the command line like the Windows host does.
struct CommandLine {
    // What a start from the user's shell asks for before anything else happens.
    enum class Request {
        Run,           // start Lumo
        Help,          // "--help" or "-h": print the usage and end
        Version,       // "--version": print the version and end
        UnknownSwitch, // a switch neither Lumo nor Qt knows: say so and end with an error
    };

    QStringList arguments;        // everything after the program path, in order
    bool integrationTest = false; // "--conflict-held" anywhere in the whole command line
    bool child = false;           // a child window mode: no single-instance check
    bool hidden = false;          // "--hidden" anywhere after the program path
    Request request = Request::Run;
    QString unknownSwitch; // the first unknown switch, with Request::UnknownSwitch

    static CommandLine parse(const QStringList& fullCommandLine);

    // The command line exactly as the process received it, program path first. Read it before
    // QApplication exists: Qt removes its own switches ("-style x", "-reverse", ...) from argv.
    // An argument that is not valid UTF-8 becomes an empty string; the count stays.
    static QStringList fromArgv(int argc, const char* const* argv);

    static QString helpText();
    static QString versionText();
    static QString unknownSwitchText(const QString& argument);
};

} // namespace lumo
