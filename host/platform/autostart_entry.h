#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lumo::platform {

// The login start-up entry of the user session: on Linux the XDG autostart file
// "$XDG_CONFIG_HOME/autostart/<name>.desktop", on Windows the value <name> under the current
// user's Run key with the system's switch-off record under StartupApproved\Run. Every read looks
// at the entry afresh.
class AutostartEntry {
public:
    enum class State {
        Missing,    // no entry
        Unreadable, // the file cannot be read, or it is not a usable entry (no Exec, bad quoting)
        Present,
    };

    struct Contents {
        State state = State::Missing;
        QString command;       // the Exec value as the launcher reads it
        QStringList arguments; // the command split into its arguments
        // Hidden=true or X-GNOME-Autostart-enabled=false; on Windows the StartupApproved record
        bool switchedOff = false;
    };

    explicit AutostartEntry(QString name);

    QString path() const;
    Contents read() const;

    // Writes a fresh entry with this command line (which clears a switch-off by the user).
    bool write(const QStringList& arguments) const;
    // Replaces only the command of an existing entry; everything else stays.
    bool rewriteCommand(const QStringList& arguments) const;
    // Removes the entry (and a switch-off record); true also when there was none.
    bool remove() const;

    // The command line as the Exec value spells it: every argument double-quoted.
    static QString commandFor(const QStringList& arguments);
    // The Exec value split like a launcher does, or nothing when its quoting is broken.
    static std::optional<QStringList> splitCommand(const QString& command);
    // The target of an entry names this executable (file names are case-sensitive on Linux,
    // not on Windows).
    static bool samePath(const QString& target, const QString& executable);
    // An entry whose target is this program's file may be rewritten to this executable; an entry
    // of another program under the same name is left alone.
    static bool repairable(const QString& target, const QString& executable);

private:
    QString m_name;
};

} // namespace lumo::platform
