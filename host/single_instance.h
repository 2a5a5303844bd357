#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace lumo {

// One main instance per user session. The first instance holds a lock file and listens on a local
// socket, both in the user's private runtime directory; a later one finds the lock held and, if
// asked to, sends the first a show request over the socket.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr char16_t kName[] = u"lumoC.app.tessaly.singleInstance";
    static constexpr char16_t kTestName[] = u"lumoC.integrationTest";

    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process became the main instance (it then listens for show requests). When
    // the lock cannot be created at all, the process runs as main instance without protection.
    bool claim();

    // As a later instance: asks the main instance to show itself. False when it cannot be reached.
    bool requestShow(int timeoutMillis = 3000) const;

Q_SIGNALS:
    void showRequested();

private:
    QString path(const QString& suffix) const;
    void acceptConnections();

    QString m_name;
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace lumo
