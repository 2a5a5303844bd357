#pragma once
// The login start-up value under the Windows Run key: how its command is written and read, and
// how the state the system keeps beside it is understood. Plain text rules, run by every
// platform's tests; the registry itself is touched by the Windows backend only.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumo::platform::run_entry {

// The ERROR_* statuses the rules look at.
constexpr long kSuccess = 0;
constexpr long kFileNotFound = 2;
constexpr long kPathNotFound = 3;

// The Run value for a command line: the program path in double quotes, then every further
// argument after one space (they are switches such as "--hidden").
QString commandFor(const QStringList& arguments);

// The value split into arguments the way the system shell splits a command line
// (CommandLineToArgvW): the program path up to its closing quote or the first blank, the other
// arguments with the backslash-and-quote rules. An empty value has no argument.
QStringList split(const QString& command);

// Whether the user switched the entry off in the system's start-up settings, from the status of
// reading the StartupApproved\Run value (at most 12 bytes) and its data: a missing value or key
// means approved, a read value is switched off when bit 0 of its first byte is set, and any other
// status (a longer value, a value of another type) counts as switched off.
bool switchedOff(long status, const QByteArray& data);

// The program a stored target names is this executable: paths compare ignoring case.
bool samePath(const QString& target, const QString& executable);

// The file name of a target (after its last backslash or slash).
QString fileNameOf(const QString& target);

// Only entries of Lumo's own program are rewritten: a target whose file name is "lumoC.exe" or
// "Lumo.exe" ignoring case.
bool repairable(const QString& target);

} // namespace lumo::platform::run_entry
