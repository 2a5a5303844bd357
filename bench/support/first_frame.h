#pragma once
// The real executable started as a user starts it, timed until it reports its first painted frame
// (LUMO_REPORT_FIRST_FRAME makes it print "lumo: first frame" on its standard error).

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace lumo::bench {

// This environment with Lumo's data in appData and the first-frame report switched on.
inline QProcessEnvironment firstFrameEnvironment(const QString& appData) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appData);
    env.insert(QStringLiteral("LUMO_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}

// Starts executable in env and returns the seconds until its first frame, or -1 when it ends or
// stays silent for 10 s first. The process keeps running.
inline double startToFirstFrame(QProcess& process, const QString& executable,
                                const QProcessEnvironment& env) {
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    process.start(executable, {QStringLiteral("--conflict-held")});
    while (process.waitForReadyRead(10000)) {
        if (process.readAllStandardError().contains("lumo: first frame")) {
            return timer.nsecsElapsed() / 1e9;
        }
    }
    return -1;
}

} // namespace lumo::bench
