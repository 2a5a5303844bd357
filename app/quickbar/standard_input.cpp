#include "app/quickbar/standard_input.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <mutex>

#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>
#include <thread>
#else
#include <unistd.h>
#endif

namespace lumo {

// The thread that reads a Windows pipe hands each chunk to the object while it still listens.
struct StandardInput::Reader {
    std::mutex mutex;
    StandardInput* target = nullptr;

    void deliver(const QByteArray& bytes) {
        const std::lock_guard lock(mutex);
        if (target) {
            // Queued: a posted call to an object that is gone by then is dropped.
            QMetaObject::invokeMethod(
                target, [target = target, bytes] { target->consume(bytes); }, Qt::QueuedConnection);
        }
    }
    void detach() {
        const std::lock_guard lock(mutex);
        target = nullptr;
    }
};

#if defined(Q_OS_WIN)

StandardInput::StandardInput(QObject* parent)
    : StandardInput(0, parent) {}

StandardInput::StandardInput(int descriptor, QObject* parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_reader(std::make_shared<Reader>()) {
    // Windows has no readiness notification for pipes: a thread blocks in the read instead. It
    // ends with the input, or with the process.
    m_reader->target = this;
    // The protocol's lines end in "\n" alone, as on every platform.
    ::_setmode(descriptor, _O_BINARY);
    std::thread([reader = m_reader, descriptor] {
        char buffer[4096];
        for (;;) {
            const int count = ::_read(descriptor, buffer, sizeof buffer);
            if (count <= 0) {
                reader->deliver({});
                return;
            }
            reader->deliver(QByteArray(buffer, count));
        }
    }).detach();
}

void StandardInput::readAvailable() {}

#else

StandardInput::StandardInput(QObject* parent)
    : StandardInput(STDIN_FILENO, parent) {}

StandardInput::StandardInput(int descriptor, QObject* parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)) {
    connect(m_notifier, &QSocketNotifier::activated, this, &StandardInput::readAvailable);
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
    consume(count > 0 ? QByteArray(buffer, count) : QByteArray());
}

#endif

StandardInput::~StandardInput() {
    if (m_reader) {
        m_reader->detach();
    }
}

void StandardInput::stop() {
    m_reading = false;
    if (m_reader) {
        m_reader->detach();
    }
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
}

void StandardInput::consume(const QByteArray& bytes) {
    if (!m_reading) {
        return;
    }
    if (bytes.isEmpty()) {
        stop();
        Q_EMIT ended();
        return;
    }
    QPointer<StandardInput> self(this);
    for (const QByteArray& line : m_splitter.feed(bytes)) {
        if (!self || !m_reading) {
            return; // a line's handler stopped reading
        }
        if (const auto text = quickbar::decodeLine(line)) {
            Q_EMIT lineReceived(*text);
        }
    }
}

bool writeStandardOutput(const QByteArray& bytes) {
#if defined(Q_OS_WIN)
    // Text mode would turn each "\n" into "\r\n".
    static const int binary = ::_setmode(::_fileno(stdout), _O_BINARY);
    Q_UNUSED(binary);
#endif
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace lumo
