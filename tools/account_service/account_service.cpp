#include "tools/account_service/account_service.h"

#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/store/clip.h"
#include "app/translation/translation_client.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QPasswordDigestor>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace lumo::service {

namespace {

constexpr qint64 kMaxRequestBytes = 2 * 1024 * 1024;
constexpr qint64 kSessionMillis = 7LL * 24 * 3600 * 1000;
constexpr int kPbkdf2Rounds = 60'000;

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray passwordHash(const QString& password, const QByteArray& salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              kPbkdf2Rounds, 32);
}

bool validEmail(const QString& email) {
    static const QRegularExpression pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    return pattern.match(email).hasMatch() && email.size() <= 254;
}

bool validPassword(const QString& password) {
    return password.size() >= 12 && password.size() <= 128;
}

QString text(const Json& body, const char* key) {
    return jsonString(body, key).value_or(QString());
}

QString period() {
    return QDateTime::fromMSecsSinceEpoch(Clock::nowMillis(), Qt::UTC).toString(u"yyyy-MM"_s);
}

} // namespace

AccountService::AccountService(ServiceOptions options, QTextStream& console, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_console(console)
    , m_reader(kMaxRequestBytes, [this](QTcpSocket* socket, const HttpExchange& exchange) {
        handle(socket, exchange);
    }) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            m_reader.accept(socket);
        }
    });
}

bool AccountService::listen(quint16 port) {
    return m_server.listen(QHostAddress::LocalHost, port);
}

AccountService::Answer AccountService::data(Json value, int status) {
    Json body = Json::object();
    body["data"] = std::move(value);
    return {status, std::move(body)};
}

AccountService::Answer AccountService::error(int status, const char* code, const QString& message) {
    Json inner = Json::object();
    inner["code"] = code;
    inner["message"] = toStd(message);
    Json body = Json::object();
    body["error"] = std::move(inner);
    return {status, std::move(body)};
}

void AccountService::handle(QTcpSocket* socket, const HttpExchange& exchange) {
    Json body = Json::object();
    if (!exchange.body.isEmpty()) {
        const std::optional<Json> parsed = tryParseJson(exchange.body);
        if (!parsed || !parsed->is_object()) {
            const Answer answer = error(400, "INVALID_JSON", u"请求内容不是有效 JSON"_s);
            writeJson(socket, answer.status, dumpJson(answer.body));
            return;
        }
        body = *parsed;
    }
    if (exchange.method == "POST" && exchange.path == "/api/v1/translate") {
        Account* account = authorised(exchange);
        if (!account) {
            const Answer answer = error(401, "UNAUTHORIZED", u"登录已失效，请重新登录"_s);
            writeJson(socket, answer.status, dumpJson(answer.body));
            return;
        }
        translate(socket, *account, exchange, body);
        return;
    }
    const Answer answer = route(exchange, body);
    m_console << exchange.method << ' ' << exchange.path << " -> " << answer.status << Qt::endl;
    writeJson(socket, answer.status, dumpJson(answer.body));
}

AccountService::Answer AccountService::route(const HttpExchange& exchange, const Json& body) {
    const QByteArray& method = exchange.method;
    const QByteArray& path = exchange.path;
    if (method == "POST" && path == "/api/v1/auth/register") {
        return registerAccount(body);
    }
    if (method == "POST" && path == "/api/v1/auth/login") {
        return login(body);
    }
    if (method == "POST" && path == "/api/v1/auth/reset-password") {
        return resetPassword(body);
    }
    if (method == "GET" && path == "/api/v1/releases/latest") {
        const QString platform = QUrlQuery(QString::fromUtf8(exchange.query))
                                     .queryItemValue(u"platform"_s, QUrl::FullyDecoded);
        if (!m_options.release ||
            jsonString(*m_options.release, "platform").value_or(platform) != platform) {
            return data(nullptr);
        }
        Json record = *m_options.release;
        record.erase("platform");
        return data(record);
    }
    if (method == "POST" && path == "/api/v1/telemetry/startup") {
        Account* account = nullptr;
        if (exchange.headers.contains("authorization")) {
            account = authorised(exchange);
            if (!account) {
                return error(401, "UNAUTHORIZED", u"登录已失效，请重新登录"_s);
            }
        }
        return startupReport(account, body);
    }

    QByteArray tokenHash;
    Account* account = authorised(exchange, &tokenHash);
    const bool known = path == "/api/v1/me" || path == "/api/v1/auth/logout" ||
                       path == "/api/v1/auth/password" || path == "/api/v1/me/preferences";
    if (!known) {
        return error(404, "NOT_FOUND", u"接口不存在"_s);
    }
    if (!account) {
        return error(401, "UNAUTHORIZED", u"登录已失效，请重新登录"_s);
    }
    if (method == "GET" && path == "/api/v1/me") {
        return me(*account);
    }
    if (method == "POST" && path == "/api/v1/auth/logout") {
        m_sessions.remove(tokenHash);
        return data(nullptr);
    }
    if (method == "POST" && path == "/api/v1/auth/password") {
        return changePassword(tokenHash, *account, body);
    }
    if (method == "GET" && path == "/api/v1/me/preferences") {
        Json preferences = Json::object();
        preferences["version"] = account->preferencesVersion;
        preferences["data"] = account->preferences;
        return data(preferences);
    }
    if (method == "PUT" && path == "/api/v1/me/preferences") {
        return savePreferences(*account, body);
    }
    return error(404, "NOT_FOUND", u"接口不存在"_s);
}

AccountService::Account* AccountService::authorised(const HttpExchange& exchange,
                                                    QByteArray* tokenHash) {
    const QByteArray header = exchange.headers.value("authorization");
    if (!header.startsWith("Bearer ")) {
        return nullptr;
    }
    const QByteArray hash = sha256(header.mid(7));
    const auto session = m_sessions.constFind(hash);
    if (session == m_sessions.cend()) {
        return nullptr;
    }
    if (session->expiresAt <= Clock::nowMillis()) {
        m_sessions.remove(hash);
        return nullptr;
    }
    if (tokenHash) {
        *tokenHash = hash;
    }
    const auto account = m_accounts.find(session->accountId);
    return account == m_accounts.end() ? nullptr : &*account;
}

QString AccountService::issueRecoveryCode(const Account& account) {
    const QString code = QString::fromLatin1(
        randomBytes(12).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_recoveryCodes.insert(sha256(code.toUtf8()), account.id);
    // The one place a code is shown: the console of whoever runs this service.
    m_console << "recovery code for " << account.email << ": " << code << Qt::endl;
    return code;
}

void AccountService::endSessions(const QString& accountId) {
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        it = it->accountId == accountId ? m_sessions.erase(it) : std::next(it);
    }
}

AccountService::Answer AccountService::registerAccount(const Json& body) {
    const QString email = text(body, "email").trimmed();
    const QString password = text(body, "password");
    const QString name = text(body, "name").trimmed();
    if (!validEmail(email)) {
        return error(400, "INVALID_EMAIL", u"请填写有效邮箱地址"_s);
    }
    if (!validPassword(password)) {
        return error(400, "WEAK_PASSWORD", u"注册密码长度应为 12–128 个字符"_s);
    }
    if (name.isEmpty() || name.size() > 64) {
        return error(400, "INVALID_NAME", u"请填写称呼"_s);
    }
    if (m_idsByEmail.contains(email.toLower())) {
        return error(409, "EMAIL_TAKEN", u"该邮箱已注册，请直接登录"_s);
    }
    Account account;
    account.id = u"u_"_s + QString::fromLatin1(randomBytes(8).toHex());
    account.email = email;
    account.name = name;
    account.salt = randomBytes(16);
    account.passwordHash = passwordHash(password, account.salt);
    m_accounts.insert(account.id, account);
    m_idsByEmail.insert(email.toLower(), account.id);
    issueRecoveryCode(account);
    Json created = Json::object();
    created["id"] = toStd(account.id);
    return data(created, 201);
}

AccountService::Answer AccountService::login(const Json& body) {
    const QString email = text(body, "email").trimmed().toLower();
    const QString password = text(body, "password");
    const auto id = m_idsByEmail.constFind(email);
    if (id == m_idsByEmail.cend() ||
        passwordHash(password, m_accounts[*id].salt) != m_accounts[*id].passwordHash) {
        return error(401, "INVALID_CREDENTIALS", u"邮箱或密码错误"_s);
    }
    const QByteArray token =
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const qint64 expiresAt = Clock::nowMillis() + kSessionMillis;
    m_sessions.insert(sha256(token), Session{*id, expiresAt});
    Json answer = Json::object();
    answer["access_token"] = token.toStdString();
    answer["expires_at"] = expiresAt;
    return data(answer);
}

AccountService::Answer AccountService::me(const Account& account) const {
    Json user = Json::object();
    user["id"] = toStd(account.id);
    user["email"] = toStd(account.email);
    user["name"] = toStd(account.name);
    Json quota = Json::object();
    quota["period"] = toStd(period());
    quota["token_limit"] = m_options.tokenLimit;
    quota["token_used"] = account.tokensUsed;
    quota["token_reserved"] = 0;
    quota["request_limit"] = m_options.requestLimit;
    quota["request_used"] = account.requestsUsed;
    quota["request_reserved"] = 0;
    Json feature = Json::object();
    feature["feature_key"] = "translation.platform";
    feature["can_use"] = true;
    feature["status"] = "active";
    Json profile = Json::object();
    profile["user"] = std::move(user);
    profile["quota"] = std::move(quota);
    profile["features"] = Json::array({std::move(feature)});
    profile["installations"] = Json::array();
    return data(profile);
}

AccountService::Answer AccountService::changePassword(const QByteArray& tokenHash, Account& account,
                                                      const Json& body) {
    Q_UNUSED(tokenHash);
    if (passwordHash(text(body, "current_password"), account.salt) != account.passwordHash) {
        return error(400, "INVALID_CREDENTIALS", u"原密码不正确"_s);
    }
    const QString next = text(body, "new_password");
    if (!validPassword(next)) {
        return error(400, "WEAK_PASSWORD", u"新密码长度应为 12–128 个字符"_s);
    }
    account.salt = randomBytes(16);
    account.passwordHash = passwordHash(next, account.salt);
    endSessions(account.id);
    return data(nullptr);
}

AccountService::Answer AccountService::resetPassword(const Json& body) {
    const QByteArray hash = sha256(text(body, "reset_token").trimmed().toUtf8());
    const QString next = text(body, "new_password");
    const auto id = m_recoveryCodes.constFind(hash);
    if (id == m_recoveryCodes.cend() || !m_accounts.contains(*id)) {
        return error(400, "INVALID_RESET_TOKEN", u"恢复码无效或已使用"_s);
    }
    if (!validPassword(next)) {
        return error(400, "WEAK_PASSWORD", u"新密码长度应为 12–128 个字符"_s);
    }
    Account& account = m_accounts[*id];
    m_recoveryCodes.remove(hash);
    account.salt = randomBytes(16);
    account.passwordHash = passwordHash(next, account.salt);
    endSessions(account.id);
    issueRecoveryCode(account);
    return data(nullptr);
}

AccountService::Answer AccountService::savePreferences(Account& account, const Json& body) {
    const auto version = body.find("version");
    const auto document = body.find("data");
    if (version == body.end() || !version->is_number_integer() || document == body.end() ||
        !document->is_object()) {
        return error(400, "INVALID_PREFERENCES", u"账号设置格式无效"_s);
    }
    if (version->get<qint64>() != account.preferencesVersion) {
        return error(409, "PREFERENCES_CONFLICT", u"账号设置已在其他设备更新，请先读取账号设置"_s);
    }
    account.preferences = *document;
    ++account.preferencesVersion;
    Json preferences = Json::object();
    preferences["version"] = account.preferencesVersion;
    preferences["data"] = account.preferences;
    return data(preferences);
}

AccountService::Answer AccountService::startupReport(const Account* account, const Json& body) {
    for (const char* key : {"device_id", "boot_id", "os", "arch", "os_version", "app_version"}) {
        if (!jsonString(body, key)) {
            return error(400, "INVALID_REPORT", u"启动报告格式无效"_s);
        }
    }
    ++m_reports;
    m_console << "start-up report " << m_reports << ": " << text(body, "os") << ' '
              << text(body, "arch") << ' ' << text(body, "app_version")
              << (account ? u" user "_s + account->id : u" no user"_s) << Qt::endl;
    return data(nullptr);
}

void AccountService::translate(QTcpSocket* socket, Account& account, const HttpExchange& exchange,
                               const Json& body) {
    const QString key = QString::fromUtf8(exchange.headers.value("idempotency-key"));
    const QString task = account.id + u'/' + key;
    const auto reply = [this, socket = QPointer<QTcpSocket>(socket)](const Answer& answer) {
        m_console << "POST /api/v1/translate -> " << answer.status << Qt::endl;
        if (socket) {
            writeJson(socket, answer.status, dumpJson(answer.body));
        }
    };
    if (key.isEmpty() || key.size() > 64) {
        reply(error(400, "INVALID_TASK_KEY", u"缺少任务标识"_s));
        return;
    }
    if (const auto done = m_translations.constFind(task); done != m_translations.cend()) {
        reply(data(*done));
        return;
    }
    if (m_translating.contains(task)) {
        reply(error(409, "REQUEST_IN_PROGRESS", u"相同的翻译任务正在处理中"_s));
        return;
    }
    if (account.requestsUsed >= m_options.requestLimit ||
        account.tokensUsed >= m_options.tokenLimit) {
        reply(error(429, "QUOTA_EXHAUSTED", u"本月账号翻译额度已用完"_s));
        return;
    }
    Clip clip;
    const auto image = body.find("image");
    if (image != body.end() && image->is_object()) {
        clip.kind = u"image"_s;
        clip.text = u"图片"_s;
        clip.image = QByteArray::fromBase64(
            QByteArray::fromStdString(image->value("data_base64", std::string())));
    } else {
        clip.kind = u"text"_s;
        clip.text = text(body, "text");
    }
    const QString source = text(body, "source_language");
    const QString target = text(body, "target_language");
    if (clip.text.trimmed().isEmpty() || target.isEmpty()) {
        reply(error(400, "INVALID_TRANSLATION", u"翻译内容无效"_s));
        return;
    }

    const QString accountId = account.id;
    const auto finish = [this, task, accountId, reply](const QString& translation, qint64 tokens) {
        m_translating.remove(task);
        Json usage = Json::object();
        usage["total_tokens"] = tokens;
        Json answer = Json::object();
        answer["translation"] = toStd(translation);
        answer["usage"] = std::move(usage);
        if (auto it = m_accounts.find(accountId); it != m_accounts.end()) {
            ++it->requestsUsed;
            it->tokensUsed += tokens;
        }
        m_translations.insert(task, answer);
        reply(data(answer));
    };

    if (!m_options.chat) {
        const QString shown = clip.kind == u"image"_s ? u"（图片）"_s : clip.text;
        finish(u"[测试译文 %1→%2] "_s.arg(source, target) + shown, qint64(clip.text.size()) + 10);
        return;
    }
    m_translating.insert(task);
    // zh is the service's name for Simplified Chinese; the chat client names it zh-CN.
    const auto code = [](const QString& language) {
        return language == u"zh"_s ? u"zh-CN"_s : language;
    };
    auto client = std::make_shared<TranslationClient>();
    auto work = [](std::shared_ptr<TranslationClient> chat, TranslationConfig config, Clip input,
                   QString from, QString to) -> Task<TranslationResult> {
        co_return co_await chat->translate(config, input, from, to);
    };
    const QPointer<AccountService> self(this);
    auto run = [](QPointer<AccountService> service, Task<TranslationResult> running, QString taskId,
                  decltype(finish) done, decltype(reply) answer) -> Task<> {
        try {
            const TranslationResult result = co_await running;
            if (service) {
                done(result.translation, result.totalTokens.value_or(0));
            }
        } catch (const FormatError& e) {
            if (service) {
                service->m_translating.remove(taskId);
                answer(error(502, "PROVIDER_FAILED", e.message()));
            }
        } catch (const std::exception&) {
            if (service) {
                service->m_translating.remove(taskId);
                answer(error(502, "PROVIDER_FAILED", u"翻译服务暂时不可用"_s));
            }
        }
    };
    startDetached(run(self, work(client, *m_options.chat, clip, code(source), code(target)), task,
                      finish, reply));
}

} // namespace lumo::service
