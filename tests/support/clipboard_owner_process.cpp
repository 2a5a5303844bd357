#include "tests/support/clipboard_owner_process.h"

#include "tests/support/test_paths.h"

#include <QDeadlineTimer>

namespace lumo::test {

ClipboardOwnerProcess::~ClipboardOwnerProcess() {
    stop();
}

qint64 ClipboardOwnerProcess::own(const QStringList& arguments) {
    stop();
    m_pending.clear();
    m_served = 0;
    m_ownedAt = -1;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(clipboardOwnerExecutable(), arguments);
    QDeadlineTimer deadline(30'000);
    while (m_ownedAt < 0 && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        readOutput();
    }
    return m_ownedAt;
}

qint64 ClipboardOwnerProcess::change(const QStringList& arguments) {
    if (m_process.state() != QProcess::Running) {
        return own(arguments);
    }
    send(arguments);
    QDeadlineTimer deadline(30'000);
    while (m_ownedAt < 0 && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        readOutput();
    }
    return m_ownedAt;
}

void ClipboardOwnerProcess::send(const QStringList& arguments) {
    m_ownedAt = -1;
    m_process.write(arguments.join(u'\t').toUtf8() + '\n');
}

qint64 ClipboardOwnerProcess::ownedAt() {
    readOutput();
    return m_ownedAt;
}

int ClipboardOwnerProcess::servedCount() {
    readOutput();
    return m_served;
}

void ClipboardOwnerProcess::readOutput() {
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (line.startsWith("owned ")) {
            m_ownedAt = line.mid(6).toLongLong();
        } else if (line.startsWith("served ")) {
            ++m_served;
        }
    }
}

void ClipboardOwnerProcess::stop() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

} // namespace lumo::test
