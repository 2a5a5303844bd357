#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAbstractNativeEventFilter;
class QLocalServer;
class QLockFile;

namespace lumo {

// One main instance per user session. On Linux the first instance holds a lock file and listens on
// a local socket, both in the user's private runtime directory; a later one finds the lock held
// and, if asked to, sends the first a show request over the socket. On Windows the first instance
// holds the named mutex "Local\<name>"; a later one finds it taken, brings the window titled
// "Lumo" (or "lumoC") forward and posts it the show message (WM_APP + 0x23).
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

    // The window message a later instance posts to the main instance's window (Windows).
    static constexpr unsigned kShowMessage = 0x8023;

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
    // Windows: the mutex handle, and the filter that turns the show message into showRequested.
    void* m_mutex = nullptr;
    std::unique_ptr<QAbstractNativeEventFilter> m_showFilter;
};

} // namespace lumo
