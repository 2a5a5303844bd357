#include "app/quickbar/quick_bar_process.h"

#include "app/core/errors.h"
#include "app/quickbar/one_shot.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace lumo {

struct QuickBarProcess::Child {
    // Deleted once it has ended; the guard turns null then, so no one touches a freed process.
    QPointer<QProcess> process;
    quickbar::LineSplitter splitter;
    std::shared_ptr<OneShot> ready = std::make_shared<OneShot>();
    std::shared_ptr<OneShot> exited = std::make_shared<OneShot>();
};

namespace {

const QString kNotStarted = u"快捷栏未能启动"_s;
const QString kEarlyExit = u"快捷栏进程提前退出："_s;

void killChild(QProcess* process) {
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
    }
}

} // namespace

QuickBarProcess::QuickBarProcess(ActionCallback onAction, ErrorHandler onError, QObject* parent)
    : QObject(parent)
    , m_onAction(std::move(onAction))
    , m_onError(std::move(onError)) {}

QuickBarProcess::~QuickBarProcess() {
    if (!m_child) {
        return;
    }
    if (QProcess* process = m_child->process) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(int(kExitTimeout.count()));
    }
    // Nothing reports on this child any more: a launch or hide still waiting for it ends now
    // instead of when its time-out would have run out.
    m_child->ready->fail(std::make_exception_ptr(FormatError(kNotStarted)));
    m_child->exited->complete();
    if (m_hideAck) {
        m_hideAck->complete();
    }
}

qint64 QuickBarProcess::processId() const {
    return m_child && m_child->process ? m_child->process->processId() : 0;
}

Task<> QuickBarProcess::prewarm(QString databasePath) {
    if (m_child && m_child->ready->isCompleted()) {
        co_return;
    }
    if (auto launching = m_launching) {
        auto joining = launching->wait(std::chrono::milliseconds(-1));
        co_await joining;
        co_return;
    }
    auto launching = std::make_shared<OneShot>();
    m_launching = launching;
    QPointer<QuickBarProcess> self(this);
    std::exception_ptr failure;
    try {
        auto running = launch(databasePath);
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_launching == launching) {
        m_launching.reset();
    }
    if (failure) {
        launching->fail(failure);
        std::rethrow_exception(failure);
    }
    launching->complete();
}

Task<> QuickBarProcess::launch(QString databasePath) {
    auto child = std::make_shared<Child>();
    auto* process = new QProcess(this);
    child->process = process;
    process->setProgram(m_executable.isEmpty() ? QCoreApplication::applicationFilePath()
                                               : m_executable);
    process->setArguments({u"--quick-bar-window"_s, databasePath, u"--hidden"_s});
    process->setProcessChannelMode(QProcess::SeparateChannels);
    std::weak_ptr<Child> weak = child;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, weak] {
        if (auto c = weak.lock()) {
            const QByteArray bytes = c->process->readAllStandardOutput();
            for (const QByteArray& line : c->splitter.feed(bytes)) {
                handleChildLine(c, line);
            }
        }
    });
    connect(process, &QProcess::readyReadStandardError, process,
            [process] { process->readAllStandardError(); });
    connect(process, &QProcess::finished, this, [this, weak](int exitCode) {
        if (auto c = weak.lock()) {
            childExited(c, exitCode);
        }
    });
    connect(process, &QProcess::errorOccurred, this, [this, weak](QProcess::ProcessError error) {
        auto c = weak.lock();
        if (!c || error != QProcess::FailedToStart) {
            return;
        }
        c->ready->fail(std::make_exception_ptr(FormatError(kNotStarted)));
        c->exited->complete();
        if (m_child == c) {
            m_child.reset();
            m_visible = false;
        }
        if (c->process) {
            c->process->deleteLater();
        }
    });
    // The process object keeps the child state alive until it has ended.
    connect(process, &QObject::destroyed, this, [child] {});

    m_child = child;
    process->start();

    QPointer<QuickBarProcess> self(this);
    std::exception_ptr failure;
    bool ready = false;
    try {
        auto waiting = child->ready->wait(kReadyTimeout);
        ready = co_await waiting;
        if (!ready) {
            failure = std::make_exception_ptr(FormatError(kNotStarted));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        killChild(child->process);
        if (self && m_child == child) {
            m_child.reset();
            m_visible = false;
        }
        std::rethrow_exception(failure);
    }
}

void QuickBarProcess::childExited(const std::shared_ptr<Child>& child, int exitCode) {
    child->exited->complete();
    if (m_child == child) {
        m_child.reset();
        m_visible = false;
        if (m_hideAck) {
            m_hideAck->complete();
        }
    }
    child->ready->fail(
        std::make_exception_ptr(FormatError(kEarlyExit + QString::number(exitCode))));
    if (child->process) {
        child->process->deleteLater();
    }
}

void QuickBarProcess::handleLine(const QByteArray& line) {
    if (m_child) {
        handleChildLine(m_child, line);
    } else {
        handleChildLine(std::make_shared<Child>(), line);
    }
}

void QuickBarProcess::handleChildLine(const std::shared_ptr<Child>& child, const QByteArray& line) {
    const auto text = quickbar::decodeLine(line);
    if (!text) {
        return;
    }
    const auto message = quickbar::parseChildLine(*text);
    if (!message) {
        return;
    }
    switch (message->kind) {
    case quickbar::ChildMessage::Kind::Ready:
        child->ready->complete();
        break;
    case quickbar::ChildMessage::Kind::Hidden:
        if (child == m_child) {
            m_visible = false;
            if (m_hideAck) {
                m_hideAck->complete();
            }
        }
        break;
    case quickbar::ChildMessage::Kind::Action:
        if (m_onAction) {
            // Started without waiting; a failure goes to the error handler (or the log).
            startDetached(m_onAction(message->action, message->id), m_onError, "quick-bar action");
        }
        break;
    }
}

void QuickBarProcess::writeLine(const std::shared_ptr<Child>& child, const char* command) {
    QProcess* process = child->process;
    const QByteArray line = QByteArray(command) + '\n';
    if (!process || process->state() != QProcess::Running || process->write(line) != line.size()) {
        throw StateError(u"快捷栏进程无法接收命令"_s);
    }
    // Hands the bytes to the pipe now instead of at the next turn of the event loop.
    process->waitForBytesWritten(0);
}

Task<> QuickBarProcess::toggle(QString databasePath) {
    auto lock = m_lock;
    auto guard = co_await lock->lock();
    QPointer<QuickBarProcess> self(this);
    if (m_visible) {
        auto hiding = hideSteps();
        co_await hiding;
        co_return;
    }
    auto warming = prewarm(databasePath);
    co_await warming;
    if (!self) {
        co_return;
    }
    if (!m_child) {
        throw FormatError(kNotStarted);
    }
    m_visible = true;
    writeLine(m_child, quickbar::kShow);
}

Task<> QuickBarProcess::hide() {
    auto lock = m_lock;
    auto guard = co_await lock->lock();
    auto hiding = hideSteps();
    co_await hiding;
}

Task<> QuickBarProcess::hideSteps() {
    QPointer<QuickBarProcess> self(this);
    if (auto launching = m_launching) {
        try {
            auto joining = launching->wait(std::chrono::milliseconds(-1));
            co_await joining;
        } catch (...) {
            co_return;
        }
        if (!self) {
            co_return;
        }
    }
    auto child = m_child;
    if (!child) {
        co_return;
    }
    auto ack = std::make_shared<OneShot>();
    m_hideAck = ack;
    bool acknowledged = false;
    try {
        writeLine(child, quickbar::kHide);
        auto waiting = ack->wait(kHideTimeout);
        acknowledged = co_await waiting;
    } catch (...) {
        acknowledged = false;
    }
    std::exception_ptr failure;
    if (!acknowledged) {
        killChild(child->process);
        auto waiting = child->exited->wait(kExitTimeout);
        if (!co_await waiting) {
            failure = std::make_exception_ptr(StateError(u"快捷栏进程无法结束"_s));
        }
    }
    if (self) {
        m_visible = false;
        if (m_hideAck == ack) {
            m_hideAck.reset();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Task<> QuickBarProcess::dispose() {
    // A child that has not said "ready" yet is not waited for, not even by a toggle holding the
    // lock: it is stopped, and its launch ends with it.
    if (m_launching && m_child && !m_child->ready->isSettled()) {
        killChild(m_child->process);
    }
    auto lock = m_lock;
    auto guard = co_await lock->lock();
    QPointer<QuickBarProcess> self(this);
    std::exception_ptr failure;
    try {
        auto hiding = hideSteps();
        co_await hiding;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (auto child = m_child) {
        bool exited = false;
        try {
            writeLine(child, quickbar::kExit);
            child->process->closeWriteChannel();
            auto waiting = child->exited->wait(kExitTimeout);
            exited = co_await waiting;
        } catch (...) {
            exited = false;
        }
        if (!exited) {
            killChild(child->process);
        }
    }
    // A launch still waiting for "ready" ends with its child; wait for it (bounded), so that
    // nothing of the quick bar is left running when the process quits.
    if (self) {
        if (auto launching = m_launching) {
            try {
                auto settling = launching->wait(kExitTimeout);
                co_await settling;
            } catch (...) {
            }
        }
    }
    if (self) {
        m_child.reset();
        m_visible = false;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace lumo
