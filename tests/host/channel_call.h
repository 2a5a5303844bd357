#pragma once
// Calls on the desktop channel as the application makes them, with the reply kept as data so that
// tests can compare it.

#include "app/core/async.h"
#include "channel/desktop_channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

namespace lumo::test {

struct Reply {
    enum Kind { Success, Error, NotImplemented } kind = Success;
    QVariant value;
    QString code;
    QString message;

    bool isError(const QString& expectedCode, const QString& expectedMessage) const {
        return kind == Error && code == expectedCode && message == expectedMessage;
    }
};

inline Reply call(DesktopChannel& channel, const QString& method, const QVariant& argument = {}) {
    Reply reply;
    try {
        reply.value = lumo::waitFor(channel.invoke(method, argument));
    } catch (const ChannelError& error) {
        reply.kind = Reply::Error;
        reply.code = error.code();
        reply.message = error.message();
    } catch (const ChannelNotImplemented&) {
        reply.kind = Reply::NotImplemented;
    }
    return reply;
}

// Runs a program to its end while this process keeps serving its own events (it may own the
// clipboard the program reads). Returns its standard output.
inline QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                      int timeoutMillis = 15000) {
    QProcess process;
    process.start(program, arguments);
    QElapsedTimer timer;
    timer.start();
    while (!process.waitForFinished(5) && timer.elapsed() < timeoutMillis) {
        QCoreApplication::processEvents();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode) {
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return process.readAllStandardOutput();
}

// Keeps the event loop running for a while.
inline void pump(int millis) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < millis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace lumo::test
