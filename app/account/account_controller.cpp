#include "app/account/account_controller.h"

#include "app/account/account_api_exception.h"
#include "app/account/account_endpoint.h"
#include "app/account/account_envelope.h"
#include "app/account/account_uri.h"
#include "app/account/secure_account_vault.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/net/http_error.h"
#include "app/net/http_error_text.h"
#include "app/net/http_sender.h"
#include "app/secure_store/secure_store.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

Q_LOGGING_CATEGORY(lcAccount, "lumo.account")

const QString kNotConnected = u"账号服务未连接，本地功能仍可使用"_s;
const QString kSignInFirst = u"请先登录账号"_s;
const QString kChanged = u"登录状态或服务地址已变更，请重新操作"_s;
const QString kTooLarge = u"账号服务响应过大"_s;
const QString kUpgraded = u"账号接口已升级，请用邮箱重新登录；本地记录不受影响"_s;
const QString kServiceChanged = u"账号服务已更新，请重新登录"_s;
const QString kUnreadable = u"无法读取登录信息，本地剪切板仍可使用"_s;
const QString kBadLogin = u"登录响应无效"_s;
const QString kProfileLater = u"已登录，账号资料暂时无法读取；可在个人中心重试"_s;
const QString kBadProfile = u"账号服务返回了不兼容的资料"_s;
const QString kSignedOut = u"已退出登录，本地记录保留"_s;
const QString kSignedOutLocally = u"已清除本机登录，服务端会话可能在到期后才失效"_s;

using Headers = QList<std::pair<QByteArray, QByteArray>>;

bool isLoopbackHttp(const QString& address) {
    const QUrl url(address);
    return url.isValid() && url.scheme() == u"http"_s && isAccountLoopbackHost(url.host());
}

qint64 integerOr(const Json& object, const char* key, qint64 fallback) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return fallback;
    }
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(value);
    }
    return it->get<std::int64_t>();
}

} // namespace

struct AccountController::Core : std::enable_shared_from_this<Core> {
    QPointer<AccountController> owner;
    SecureAccountVault vault;
    QString endpoint;
    QString token;
    qint64 expiresAt = 0;
    qint64 generation = 0;
    std::optional<AccountProfile> profile;
    bool ready = false;
    bool reachable = false;
    bool disposed = false;
    std::optional<QString> status;
    // Every request goes through it; dispose() ends the running ones.
    HttpSender sender{defaultLimits()};
    AsyncMutex lock;

    Core(AccountController* controller, QString address, std::shared_ptr<SecureStore> store)
        : owner(controller)
        , vault(std::move(store))
        , endpoint(std::move(address)) {}

    void notify() {
        if (!disposed && owner) {
            Q_EMIT owner->changed();
        }
    }

    bool signedIn() const { return !token.isEmpty() && expiresAt > Clock::nowMillis(); }

    void clearMemory() {
        token.clear();
        expiresAt = 0;
        profile.reset();
    }

    QString record(const QString& withToken, qint64 withExpiry, const Json& withProfile) const {
        Json object = Json::object();
        object["schema"] = 2;
        object["endpoint"] = toStd(endpoint);
        object["token"] = toStd(withToken);
        object["expiresAt"] = withExpiry;
        object["profile"] = withProfile;
        return QString::fromUtf8(dumpJson(object));
    }

    Task<> persist() {
        auto self = shared_from_this();
        const Json storedProfile = profile ? profile->json() : Json(nullptr);
        auto writeTask = vault.write(record(token, expiresAt, storedProfile));
        co_await writeTask;
    }

    void checkGeneration(qint64 seen) const {
        if (disposed || seen != generation) {
            throw FormatError(kChanged);
        }
    }

    Task<> clearSession(qint64 seen) {
        auto self = shared_from_this();
        auto guard = co_await lock.lock();
        checkGeneration(seen);
        ++generation;
        clearMemory();
        std::exception_ptr failure;
        try {
            auto persistTask = persist();
            co_await persistTask;
        } catch (...) {
            failure = std::current_exception();
        }
        notify();
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    Task<Json> request(QByteArray method, QString path, bool authenticated,
                       std::optional<Json> body, Headers extra,
                       std::shared_ptr<HttpClient> client) {
        auto self = shared_from_this();
        if (endpoint.isEmpty()) {
            throw FormatError(kNotConnected);
        }
        if (authenticated && !signedIn()) {
            throw FormatError(kSignInFirst);
        }

        HttpRequest request;
        request.method = method;
        QUrl url(endpoint);
        const qsizetype query = path.indexOf(u'?');
        url.setPath(url.path() + (query < 0 ? path : path.left(query)));
        if (query >= 0) {
            url.setQuery(path.mid(query + 1));
        }
        request.url = url;
        request.contentType = "application/json; charset=utf-8";
        if (authenticated) {
            request.headers.append({"authorization", "Bearer " + token.toUtf8()});
        }
        for (const auto& header : extra) {
            request.headers.append(header);
        }
        if (body) {
            request.body = dumpJson(*body);
        }

        const qint64 seen = generation;

        Json data;
        std::exception_ptr failure;
        try {
            auto sendTask = sender.send(std::move(request), std::move(client));
            const HttpResponse response = co_await sendTask;
            if (response.bodyTooLarge) {
                throw FormatError(kTooLarge);
            }
            checkGeneration(seen);
            data = readAccountEnvelope(response.status, response.body);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            reachable = true;
            notify();
            co_return data;
        }

        bool endSession = false;
        try {
            std::rethrow_exception(failure);
        } catch (const AccountApiException& error) {
            endSession = authenticated && error.status() == 401 && !disposed && seen == generation;
            if (error.status() >= 500) {
                reachable = false;
                notify();
            }
        } catch (const HttpError& error) {
            if (error.kind() == HttpError::Kind::Socket ||
                error.kind() == HttpError::Kind::Timeout) {
                reachable = false;
                notify();
            }
            if (const auto sentence = httpErrorSentence(HttpService::Account, error.kind())) {
                failure = std::make_exception_ptr(FormatError(*sentence));
            }
        } catch (...) {
        }
        if (endSession) {
            try {
                auto clearSessionTask = clearSession(seen);
                co_await clearSessionTask;
            } catch (const std::exception& error) {
                qCWarning(lcAccount)
                    << "ending the session after 401 failed:" << describeError(error);
            }
        }
        std::rethrow_exception(failure);
    }

    Task<> initialize() {
        auto self = shared_from_this();
        auto guard = co_await lock.lock();
        if (!endpoint.isEmpty()) {
            try {
                endpoint = accountUri(endpoint).toString();
            } catch (const FormatError& error) {
                qCWarning(lcAccount) << "account endpoint not used:" << error.message();
                endpoint.clear();
            }
        }
        try {
            auto readTask = vault.read();
            const std::optional<QString> stored = co_await readTask;
            if (stored) {
                const Json object = parseJson(stored->toUtf8());
                if (!object.is_object()) {
                    throw Error(u"the stored session is not a JSON object"_s);
                }
                if (integerOr(object, "schema", 0) != 2) {
                    clearMemory();
                    auto persistTask2 = persist();
                    co_await persistTask2;
                    status = kUpgraded;
                } else {
                    const QString storedEndpoint =
                        jsonString(object, "endpoint").value_or(QString());
                    if (storedEndpoint == endpoint || isLoopbackHttp(storedEndpoint)) {
                        if (storedEndpoint != endpoint) {
                            endpoint = accountUri(storedEndpoint).toString();
                        }
                        expiresAt = integerOr(object, "expiresAt", 0);
                        token = jsonString(object, "token").value_or(QString());
                        const auto storedProfile = object.find("profile");
                        if (storedProfile != object.end() && storedProfile->is_object() &&
                            signedIn()) {
                            profile.emplace(*storedProfile);
                        }
                        if (!signedIn()) {
                            token.clear();
                            profile.reset();
                        }
                    } else {
                        clearMemory();
                        auto persistTask3 = persist();
                        co_await persistTask3;
                        status = kServiceChanged;
                    }
                }
            }
        } catch (const std::exception& error) {
            qCWarning(lcAccount) << "stored session not read:" << describeError(error);
            token.clear();
            profile.reset();
            status = kUnreadable;
        }
        ready = true;
        notify();
    }

    Task<> authenticate(QString email, QString password, QString name, bool registering) {
        auto self = shared_from_this();
        const qint64 seen = generation;
        if (registering) {
            Json body = Json::object();
            body["email"] = toStd(email);
            body["password"] = toStd(password);
            body["name"] = toStd(name);
            auto requestTask =
                request("POST", u"/auth/register"_s, false, std::move(body), {}, nullptr);
            co_await requestTask;
        }
        Json credentials = Json::object();
        credentials["email"] = toStd(email);
        credentials["password"] = toStd(password);
        auto signingIn =
            request("POST", u"/auth/login"_s, false, std::move(credentials), {}, nullptr);
        const Json data = co_await signingIn;
        const auto newToken = data.is_object() ? jsonString(data, "access_token") : std::nullopt;
        const auto expiry = data.is_object() ? data.find("expires_at") : data.end();
        if (!newToken || newToken->isEmpty() || expiry == data.end() ||
            !expiry->is_number_integer() ||
            integerOr(data, "expires_at", 0) <= Clock::nowMillis()) {
            throw FormatError(kBadLogin);
        }
        const qint64 newExpiry = integerOr(data, "expires_at", 0);
        {
            auto guard = co_await lock.lock();
            checkGeneration(seen);
            auto writeTask2 = vault.write(record(*newToken, newExpiry, Json(nullptr)));
            co_await writeTask2;
            token = *newToken;
            expiresAt = newExpiry;
            profile.reset();
            status.reset();
            notify();
        }
        std::optional<QString> failure;
        try {
            auto refreshTask = refresh();
            co_await refreshTask;
        } catch (const FormatError& error) {
            if (!signedIn()) {
                throw;
            }
            failure = error.message();
        }
        if (failure) {
            qCInfo(lcAccount) << "profile not read after sign-in:" << *failure;
            status = kProfileLater;
            notify();
        }
    }

    Task<> refresh() {
        auto self = shared_from_this();
        const qint64 seen = generation;
        auto requestTask2 = request("GET", u"/me"_s, true, std::nullopt, {}, nullptr);
        Json data = co_await requestTask2;
        if (!data.is_object()) {
            throw FormatError(kBadProfile);
        }
        auto guard = co_await lock.lock();
        checkGeneration(seen);
        AccountProfile fresh(std::move(data));
        auto writeTask3 = vault.write(record(token, expiresAt, fresh.json()));
        co_await writeTask3;
        profile = std::move(fresh);
        status.reset();
        notify();
    }

    Task<QString> signOut() {
        auto self = shared_from_this();
        const qint64 seen = generation;
        QString text = kSignedOut;
        if (signedIn()) {
            try {
                auto requestTask3 =
                    request("POST", u"/auth/logout"_s, true, std::nullopt, {}, nullptr);
                co_await requestTask3;
            } catch (const std::exception& error) {
                qCInfo(lcAccount) << "sign-out not confirmed by the service:"
                                  << describeError(error);
                text = kSignedOutLocally;
            }
        }
        if (seen == generation && !disposed) {
            auto clearSessionTask2 = clearSession(seen);
            co_await clearSessionTask2;
        }
        co_return text;
    }

    Task<> changePassword(QString current, QString next) {
        auto self = shared_from_this();
        const qint64 seen = generation;
        Json body = Json::object();
        body["current_password"] = toStd(current);
        body["new_password"] = toStd(next);
        auto requestTask4 =
            request("POST", u"/auth/password"_s, true, std::move(body), {}, nullptr);
        co_await requestTask4;
        auto clearSessionTask3 = clearSession(seen);
        co_await clearSessionTask3;
    }

    Task<> resetPassword(QString resetToken, QString next) {
        auto self = shared_from_this();
        Json body = Json::object();
        body["reset_token"] = toStd(resetToken);
        body["new_password"] = toStd(next);
        auto requestTask5 =
            request("POST", u"/auth/reset-password"_s, false, std::move(body), {}, nullptr);
        co_await requestTask5;
        if (signedIn()) {
            auto clearSessionTask4 = clearSession(generation);
            co_await clearSessionTask4;
        }
    }
};

AccountController::AccountController(QObject* parent)
    : AccountController(configuredAccountEndpoint(), systemSecureStore(), parent) {}

AccountController::AccountController(QString endpoint, std::shared_ptr<SecureStore> store,
                                     QObject* parent)
    : QObject(parent)
    , m_core(std::make_shared<Core>(this, std::move(endpoint), std::move(store))) {}

AccountController::~AccountController() {
    dispose();
}

HttpLimits AccountController::defaultLimits() {
    return HttpLimits{std::chrono::seconds(10), std::chrono::seconds(100), kAccountMaxAnswerBytes};
}

void AccountController::setLimitsForTesting(HttpLimits limits) {
    m_core->sender.setLimits(limits);
}

QString AccountController::endpoint() const {
    return m_core->endpoint;
}

bool AccountController::configured() const {
    return !m_core->endpoint.isEmpty();
}

bool AccountController::signedIn() const {
    return m_core->signedIn();
}

bool AccountController::ready() const {
    return m_core->ready;
}

bool AccountController::serviceReachable() const {
    return m_core->reachable;
}

std::optional<QString> AccountController::statusMessage() const {
    return m_core->status;
}

const AccountProfile* AccountController::profile() const {
    return m_core->profile ? &*m_core->profile : nullptr;
}

Task<> AccountController::initialize() {
    return m_core->initialize();
}

Task<> AccountController::authenticate(QString email, QString password, QString name,
                                       bool registering) {
    return m_core->authenticate(std::move(email), std::move(password), std::move(name),
                                registering);
}

Task<> AccountController::refresh() {
    return m_core->refresh();
}

Task<QString> AccountController::signOut() {
    return m_core->signOut();
}

Task<> AccountController::changePassword(QString current, QString next) {
    return m_core->changePassword(std::move(current), std::move(next));
}

Task<> AccountController::resetPassword(QString resetToken, QString next) {
    return m_core->resetPassword(std::move(resetToken), std::move(next));
}

Task<Json> AccountController::savePreferences(qint64 version, Json data) {
    Json body = Json::object();
    body["version"] = version;
    body["data"] = std::move(data);
    return m_core->request("PUT", u"/me/preferences"_s, true, std::move(body), {}, nullptr);
}

Task<Json> AccountController::fetchPreferences() {
    return m_core->request("GET", u"/me/preferences"_s, true, std::nullopt, {}, nullptr);
}

Task<std::optional<Json>> AccountController::latestRelease() {
    const std::shared_ptr<Core> core = m_core;
    auto asking = core->request("GET", u"/releases/latest?platform="_s + accountPlatform(), false,
                                std::nullopt, {}, nullptr);
    const Json data = co_await asking;
    co_return data.is_object() ? std::optional<Json>(data) : std::nullopt;
}

Task<> AccountController::reportStartup(Json report) {
    const std::shared_ptr<Core> core = m_core;
    auto requestTask7 = core->request("POST", u"/telemetry/startup"_s, core->signedIn(),
                                      std::move(report), {}, nullptr);
    co_await requestTask7;
}

Task<Json> AccountController::send(AccountRequest request, std::shared_ptr<HttpClient> client) {
    return m_core->request(std::move(request.method), std::move(request.path),
                           request.authenticated, std::move(request.body),
                           std::move(request.headers), std::move(client));
}

int AccountController::runningRequests() const {
    return m_core->sender.running();
}

void AccountController::dispose() {
    Core& core = *m_core;
    if (core.disposed) {
        return;
    }
    core.disposed = true;
    ++core.generation;
    core.sender.abortRunning();
    disconnect(this, &AccountController::changed, nullptr, nullptr);
}

} // namespace lumo
