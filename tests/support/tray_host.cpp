#include "tests/support/tray_host.h"

#include <QDeadlineTimer>
#include <QThread>

using namespace Qt::StringLiterals;

namespace lumo::test {
namespace {

bool trayWindowExists() {
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, {u"search"_s, u"--classname"_s, u"trayer"_s});
    xdotool.waitForFinished(5000);
    return !xdotool.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

TrayHost::TrayHost() {
    m_trayer.setProgram(u"trayer"_s);
    m_trayer.setArguments({u"--edge"_s, u"bottom"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                           u"request"_s, u"--height"_s, u"32"_s});
    m_trayer.setStandardOutputFile(QProcess::nullDevice());
    m_trayer.setStandardErrorFile(QProcess::nullDevice());
    m_trayer.start();
    if (!m_trayer.waitForStarted(5000)) {
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (trayWindowExists()) {
            m_ready = true;
            return;
        }
        QThread::msleep(50);
    }
}

TrayHost::~TrayHost() {
    if (m_trayer.state() != QProcess::NotRunning) {
        m_trayer.terminate();
        if (!m_trayer.waitForFinished(3000)) {
            m_trayer.kill();
            m_trayer.waitForFinished(3000);
        }
    }
}

} // namespace lumo::test
