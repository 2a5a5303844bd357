#include "app/quickbar/standard_input.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace lumo {

StandardInput::StandardInput(QObject* parent)
    : StandardInput(STDIN_FILENO, parent) {}

StandardInput::StandardInput(int descriptor, QObject* parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)) {
    connect(m_notifier, &QSocketNotifier::activated, this, &StandardInput::readAvailable);
}

void StandardInput::stop() {
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
}

void StandardInput::readAvailable() {
    char buffer[4096];
    ssize_t count = 0;
    do {
        count = ::read(m_descriptor, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
    }
    if (count <= 0) {
        stop();
        Q_EMIT ended();
        return;
    }
    QPointer<StandardInput> self(this);
    for (const QByteArray& line : m_splitter.feed(QByteArray(buffer, count))) {
        if (!self || !m_notifier) {
            return; // a line's handler stopped reading
        }
        if (const auto text = quickbar::decodeLine(line)) {
            Q_EMIT lineReceived(*text);
        }
    }
}

bool writeStandardOutput(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace lumo
