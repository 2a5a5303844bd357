#pragma once

#include "app/core/async.h"

#include <QObject>
#include <QString>

#include <functional>

namespace lumo {

// One per screen: runs the screen's actions one at a time, keeps a busy flag while one runs, and
// turns a failure into a message: a FormatError's own sentence, anything else the screen's
// fallback sentence. Nothing is thrown further.
class ActionRunner : public QObject {
    Q_OBJECT
public:
    explicit ActionRunner(QString fallback, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    const QString& fallback() const { return m_fallback; }

    // Starts action unless one is running; returns whether it started. The action's task is kept
    // alive by the runner until it ends.
    bool run(std::function<Task<>()> action);

Q_SIGNALS:
    void busyChanged(bool busy);
    void failed(const QString& message);

private:
    Task<> execute(std::function<Task<>()> action);
    void setBusy(bool busy);

    QString m_fallback;
    bool m_busy = false;
};

} // namespace lumo
