#include "host/single_instance.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {
constexpr char kShowRequest[] = "show\n";
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    // Qt makes sure the runtime directory exists and is private to the user (mode 0700).
    , m_directory(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::path(const QString& suffix) const {
    return QDir(m_directory).filePath(m_name + suffix);
}

bool SingleInstance::claim() {
    m_lock = std::make_unique<QLockFile>(path(u".lock"_s));
    m_lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            return false;
        }
        qWarning("single instance: cannot create the lock file, running unprotected");
        m_lock.reset();
        return true;
    }
    // The socket of a crashed instance may still be there; the lock says it is ours now.
    const QString socket = path(u".socket"_s);
    QLocalServer::removeServer(socket);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socket)) {
        qWarning("single instance: cannot listen for show requests: %s",
                 qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            while (peer->canReadLine()) {
                if (peer->readLine() == kShowRequest) {
                    Q_EMIT showRequested();
                }
            }
        });
    }
}

bool SingleInstance::requestShow(int timeoutMillis) const {
    // The main instance may hold the lock a moment before it listens: try until the deadline.
    QDeadlineTimer deadline(timeoutMillis);
    QLocalSocket socket;
    do {
        socket.connectToServer(path(u".socket"_s));
        if (socket.waitForConnected(200)) {
            socket.write(kShowRequest);
            const bool sent = socket.waitForBytesWritten(int(deadline.remainingTime()));
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace lumo
