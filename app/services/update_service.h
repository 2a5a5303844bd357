#pragma once

#include "app/core/async.h"
#include "app/services/app_release.h"
#include "app/services/update_host.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lumo {

class AccountController;
class DesktopController;

// The program an update replaces: by default the running one.
struct UpdateTarget {
    QString executable;   // full path of the executable
    qint64 processId = 0; // the process the install script waits for

    static UpdateTarget running();

    // The install tree the package is copied into: the executable's directory on Windows, the
    // prefix above "bin" elsewhere.
    QString installRoot() const;
};

// How the platform installs a downloaded package: the script, the name the package is saved
// under, and the program that runs the script with its arguments.
struct InstallScript {
    enum class Kind { Posix, Windows };
    Kind kind = Kind::Posix;
    QString resource;    // the script's text, compiled in
    QString fileName;    // "install.sh" / "install.ps1"
    QString packageName; // "update.tar.gz" / "update.zip" (Lumo.exe at its top)
    QString program;     // "/bin/sh" / "powershell.exe"

    // The Windows installer: "install.ps1" run by Windows PowerShell, started detached with
    // "-NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File <script> -WaitPid <pid>
    // -Zip <package> -Target <directory> -Exe <executable>", paths in backslash spelling.
    static InstallScript windows();
    // The Linux installer: "install.sh" run by /bin/sh with the same four values in order.
    static InstallScript posix();
    static InstallScript forThisPlatform();

    // Every path is its own argument: nothing is put into a command line for a shell to read.
    QStringList arguments(const QString& scriptPath, qint64 waitPid, const QString& package,
                          const QString& target, const QString& executable) const;
};

// Asks the account service for the newest release of this platform and installs it: the package
// is downloaded from the update host over https without redirects, held in memory (at most
// 300 MiB) and compared with the release's SHA-256 before anything is written; then the program
// directory must be writable, a detached script takes over the file replacement, and the program
// quits. Holds nothing but its account client and where it installs.
class UpdateService {
public:
    static constexpr qint64 kMaxPackageBytes = 314'572'800;
    static constexpr char16_t kTemporaryPrefix[] = u"lumoc-update-";
    static constexpr char16_t kWriteTestName[] = u".lumo-update-write-test";

    explicit UpdateService(AccountController& account,
                           UpdateTarget target = UpdateTarget::running(),
                           QString updateHost = configuredUpdateHost());

    // The newest release, or nothing when none is published for this platform.
    Task<std::optional<AppRelease>> check();

    // Downloads, verifies and hands release to the install script, then quits the program
    // through desktop (named after the Windows build it was first made for; it installs the
    // running platform's package). A failure before the script started changes nothing: no
    // temporary file is left behind and the program keeps running.
    Task<> installWindows(AppRelease release, DesktopController& desktop);

    const QString& updateHost() const { return m_updateHost; }

private:
    AccountController& m_account;
    UpdateTarget m_target;
    QString m_updateHost;
};

} // namespace lumo
