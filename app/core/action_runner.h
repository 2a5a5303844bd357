#pragma once
// The one way a screen runs an action: one at a time, the screen's input blocked while it runs,
// and a failure turned into a sentence for the user.

#include "app/core/async.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace lumo {

class ActionRunner : public QObject {
    Q_OBJECT
public:
    // The sentence a screen shows for a failed action.
    using Describe = std::function<QString(const std::exception& error)>;

    // screen: the object whose input is blocked while busy (a widget and all its children);
    // may be null. fallback: the screen's sentence for any failure that is not a FormatError.
    ActionRunner(QObject* screen, QString fallback, QObject* parent = nullptr);
    // The same for a screen whose sentences depend on the kind of failure: describe gives the
    // sentence for every failure (fallback only for one that is no std::exception).
    ActionRunner(QObject* screen, QString fallback, Describe describe, QObject* parent = nullptr);
    ~ActionRunner() override;

    bool busy() const { return m_busy; }

    // Starts the action unless another one is running (then returns false and does nothing).
    // A FormatError's message, or the fallback sentence for anything else, goes to failed();
    // the finished signal follows either way.
    bool run(std::function<Task<>()> action);

    // The same, awaitable: completes when the action has finished, with false when it failed or
    // could not start. Never throws.
    Task<bool> runAndWait(std::function<Task<>()> action);

    // The sentence the user reads for an error.
    QString messageFor(const std::exception& error) const;

Q_SIGNALS:
    void busyChanged(bool busy);
    void failed(const QString& message);
    void finished(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBusy(bool busy);
    bool belongsToScreen(QObject* object) const;

    QPointer<QObject> m_screen;
    QString m_fallback;
    Describe m_describe;
    bool m_busy = false;
};

} // namespace lumo
