#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumo::test {

// Runs clipboard_owner: another program that owns the X clipboard until stopped or replaced.
class ClipboardOwnerProcess {
public:
    ClipboardOwnerProcess() = default;
    ~ClipboardOwnerProcess();
    ClipboardOwnerProcess(const ClipboardOwnerProcess&) = delete;
    ClipboardOwnerProcess& operator=(const ClipboardOwnerProcess&) = delete;

    // Starts the owner with these arguments and waits until it owns the clipboard. Returns the
    // steady-clock time (nanoseconds) at which it took it, or -1 when it failed.
    qint64 own(const QStringList& arguments);
    // Replaces the content from the running owner, as a second copy in the same program would.
    // Returns like own().
    qint64 change(const QStringList& arguments);
    // Sends new content to the running owner without waiting; ownedAt() tells when it took it.
    void send(const QStringList& arguments);
    // The steady-clock time of the last ownership, -1 while it is not known yet.
    qint64 ownedAt();
    // Times another client fetched content from this owner so far.
    int servedCount();
    void stop();

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_pending;
    int m_served = 0;
    qint64 m_ownedAt = -1;
};

} // namespace lumo::test
