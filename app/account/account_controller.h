#pragma once

#include "app/account/account_profile.h"
#include "app/core/async.h"
#include "app/core/json.h"
#include "app/net/http_client.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace lumo {

class SecureStore;

// One request to the account service, as the features built on the account send it.
struct AccountRequest {
    QByteArray method = "POST";
    QString path; // below the API base ("/translate"); a query is carried over
    bool authenticated = true;
    std::optional<Json> body;
    QList<std::pair<QByteArray, QByteArray>> headers; // set after the standard ones
};

// The only part of Lumo that talks to the account service. It keeps the session (bearer token,
// expiry, last profile) in the secure store, sends every request through one guarded routine, and
// emits changed() after every change of the session, the profile, the status message or the
// service's reachability, never after dispose().
//
// Every sign-out, 401 answer and dispose() moves the session generation on; an answer or a write
// that began under an older generation is discarded with "登录状态或服务地址已变更，请重新操作", so
// a late answer can never bring a session back. Work that is still running when the controller
// goes away ends on the controller's shared state, never on the object itself.
class AccountController : public QObject {
    Q_OBJECT
public:
    // The build's endpoint (configuredAccountEndpoint) and the system's secure store.
    explicit AccountController(QObject* parent = nullptr);
    AccountController(QString endpoint, std::shared_ptr<SecureStore> store,
                      QObject* parent = nullptr);
    ~AccountController() override; // disposes

    // Connection limits of the clients this controller makes: 10 s to connect, 100 s in all,
    // answers up to 4 MiB.
    static HttpLimits defaultLimits();
    void setLimitsForTesting(HttpLimits limits);

    // The API base address in force ("…/api/v1"), empty when not configured.
    QString endpoint() const;
    bool configured() const;
    bool signedIn() const;
    bool ready() const;
    bool serviceReachable() const;
    std::optional<QString> statusMessage() const;
    // The last known profile; null when there is none.
    const AccountProfile* profile() const;

    Task<> initialize();
    Task<> authenticate(QString email, QString password, QString name, bool registering);
    Task<> refresh();
    // The sentence for the screen.
    Task<QString> signOut();
    Task<> changePassword(QString current, QString next);
    Task<> resetPassword(QString resetToken, QString next);
    // The preferences answer ({"version", "data"}) as the service gives it.
    Task<Json> savePreferences(qint64 version, Json data);
    Task<Json> fetchPreferences();
    // The newest release for this platform, or nothing.
    Task<std::optional<Json>> latestRelease();
    Task<> reportStartup(Json report);
    // Any other request through the guarded routine: the answer's "data". client: the caller's
    // own client (so that the caller can cancel); it is used, never closed, except by dispose().
    Task<Json> send(AccountRequest request, std::shared_ptr<HttpClient> client = nullptr);

    // Requests sent and not ended yet.
    int runningRequests() const;

    // Ends every running request and stops all notifications; later answers are discarded.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace lumo
