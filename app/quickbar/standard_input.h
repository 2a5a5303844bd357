#pragma once

#include "app/quickbar/quick_bar_protocol.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace lumo {

// The process's standard input as lines of strict UTF-8 text, read as they arrive from the event
// loop (no polling). Lines that are not valid UTF-8 are dropped.
class StandardInput : public QObject {
    Q_OBJECT
public:
    explicit StandardInput(QObject* parent = nullptr);
    // Watches the given descriptor instead (tests).
    StandardInput(int descriptor, QObject* parent);
    ~StandardInput() override;

    // Stops reading; no signal follows.
    void stop();

Q_SIGNALS:
    void lineReceived(const QString& line);
    // The writer closed its end, or reading failed.
    void ended();

private:
    struct Reader;

    void readAvailable();
    // Handles bytes read from the input; empty bytes: the input ended.
    void consume(const QByteArray& bytes);

    int m_descriptor;
    bool m_reading = true;
    QSocketNotifier* m_notifier = nullptr;
    // Where the event loop cannot watch the input (Windows pipes), a thread reads it.
    std::shared_ptr<Reader> m_reader;
    quickbar::LineSplitter m_splitter;
};

// Writes bytes to standard output and flushes; false when that failed.
bool writeStandardOutput(const QByteArray& bytes);

} // namespace lumo
