#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lumo::platform {

// The login start-up entry of the user session: on Linux the XDG autostart file
// "$XDG_CONFIG_HOME/autostart/<name>.desktop". Every read looks at the file afresh.
class AutostartEntry {
public:
    enum class State {
        Missing,    // no entry
        Unreadable, // the file cannot be read, or it is not a usable entry (no Exec, bad quoting)
        Present,
    };

    struct Contents {
        State state = State::Missing;
        QString command;          // the Exec value as the launcher reads it
        QStringList arguments;    // the command split into its arguments
        bool switchedOff = false; // Hidden=true or X-GNOME-Autostart-enabled=false
    };

    explicit AutostartEntry(QString name);

    QString path() const;
    Contents read() const;

    // Writes a fresh entry with this command line (which clears a switch-off by the user).
    bool write(const QStringList& arguments) const;
    // Replaces only the command of an existing entry; everything else stays.
    bool rewriteCommand(const QStringList& arguments) const;
    // Removes the entry; true also when there was none.
    bool remove() const;

    // The command line as the Exec value spells it: every argument double-quoted.
    static QString commandFor(const QStringList& arguments);
    // The Exec value split like a launcher does, or nothing when its quoting is broken.
    static std::optional<QStringList> splitCommand(const QString& command);

private:
    QString m_name;
};

} // namespace lumo::platform
