#include "host/single_instance.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLockFile>

#include <windows.h>

namespace lumo {
namespace {

// Turns the show message, posted to any window of this process, into a signal.
class ShowMessageFilter final : public QAbstractNativeEventFilter {
public:
    explicit ShowMessageFilter(SingleInstance& owner)
        : m_owner(owner) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG") {
            return false;
        }
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message != SingleInstance::kShowMessage) {
            return false;
        }
        QMetaObject::invokeMethod(&m_owner, &SingleInstance::showRequested, Qt::QueuedConnection);
        if (result) {
            *result = 0;
        }
        return true;
    }

private:
    SingleInstance& m_owner;
};

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (m_showFilter) {
        QCoreApplication::instance()->removeNativeEventFilter(m_showFilter.get());
    }
    if (m_mutex) {
        CloseHandle(m_mutex);
    }
}

QString SingleInstance::path(const QString& suffix) const {
    return m_name + suffix;
}

bool SingleInstance::claim() {
    const std::wstring name = (QStringLiteral("Local\\") + m_name).toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) {
        qWarning("single instance: cannot create the mutex (error %lu), running unprotected",
                 GetLastError());
        return true;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    m_mutex = mutex;
    m_showFilter = std::make_unique<ShowMessageFilter>(*this);
    QCoreApplication::instance()->installNativeEventFilter(m_showFilter.get());
    return true;
}

void SingleInstance::acceptConnections() {}

bool SingleInstance::requestShow(int) const {
    HWND window = FindWindowW(nullptr, L"Lumo");
    if (!window) {
        window = FindWindowW(nullptr, L"lumoC");
    }
    if (!window) {
        return false;
    }
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return PostMessageW(window, kShowMessage, 0, 0) != 0;
}

} // namespace lumo
