#pragma once
// The account API served from memory: accounts, sessions, recovery codes, preferences with a
// version, the latest release, start-up reports and translation with a monthly quota.

#include "app/core/json.h"
#include "app/translation/translation_config.h"
#include "tools/account_service/http_exchange.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTextStream>

#include <optional>

namespace lumo::service {

struct ServiceOptions {
    // Translations go to this chat-completion endpoint; without one every answer is a marked
    // test translation.
    std::optional<TranslationConfig> chat;
    // The record served by "/releases/latest", and the platform it is for.
    std::optional<Json> release;
    qint64 tokenLimit = 200'000;
    qint64 requestLimit = 500;
};

class AccountService : public QObject {
    Q_OBJECT
public:
    AccountService(ServiceOptions options, QTextStream& console, QObject* parent = nullptr);
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Account {
        QString id;
        QString email;
        QString name;
        QByteArray salt;
        QByteArray passwordHash;
        qint64 tokensUsed = 0;
        qint64 requestsUsed = 0;
        qint64 preferencesVersion = 0;
        Json preferences = Json::object();
    };
    struct Session {
        QString accountId;
        qint64 expiresAt = 0;
    };
    struct Answer {
        int status = 200;
        Json body;
    };

    void handle(QTcpSocket* socket, const HttpExchange& exchange);
    Answer route(const HttpExchange& exchange, const Json& body);
    Answer registerAccount(const Json& body);
    Answer login(const Json& body);
    Answer me(const Account& account) const;
    Answer changePassword(const QByteArray& tokenHash, Account& account, const Json& body);
    Answer resetPassword(const Json& body);
    Answer savePreferences(Account& account, const Json& body);
    Answer startupReport(const Account* account, const Json& body);
    void translate(QTcpSocket* socket, Account& account, const HttpExchange& exchange,
                   const Json& body);

    // The account of a valid bearer token in the exchange, or null.
    Account* authorised(const HttpExchange& exchange, QByteArray* tokenHash = nullptr);
    QString issueRecoveryCode(const Account& account);
    void endSessions(const QString& accountId);

    static Answer data(Json value, int status = 200);
    static Answer error(int status, const char* code, const QString& message);

    ServiceOptions m_options;
    QTextStream& m_console;
    QTcpServer m_server;
    HttpReader m_reader;
    QHash<QString, Account> m_accounts;         // by id
    QHash<QString, QString> m_idsByEmail;       // lower-case e-mail → id
    QHash<QByteArray, Session> m_sessions;      // SHA-256 of the token → session
    QHash<QByteArray, QString> m_recoveryCodes; // SHA-256 of the code → account id
    QHash<QString, Json> m_translations;        // account id + idempotency key → answer
    QSet<QString> m_translating;                // account id + idempotency key
    int m_reports = 0;
};

} // namespace lumo::service
