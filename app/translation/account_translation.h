#pragma once

#include "app/core/async.h"
#include "app/net/http_client.h"
#include "app/translation/translation_provider.h"

#include <QPointer>

#include <memory>

namespace lumo {

class AccountController;

// The account's translation ("official"): POST "/translate" through the account's guarded
// request routine, with the signed-in session and the account's endpoint, over a connection of
// its own that close() ends. After a success the profile is read again in the background, so that
// the quota shown elsewhere follows.
class AccountTranslation : public TranslationProvider {
public:
    static constexpr qint64 kMaxImageBytes = 1'048'576;

    // limits: those of the connection this provider sends over (the account's own by default).
    explicit AccountTranslation(AccountController* account);
    AccountTranslation(AccountController* account, HttpLimits limits);
    ~AccountTranslation() override; // closes

    // A request key from the job, else a fresh one, goes out as the Idempotency-Key.
    Task<TranslationResult> translate(TranslationJob job) override;
    void close() override;
    bool usesRequestKey() const override { return true; }

private:
    QPointer<AccountController> m_account;
    std::shared_ptr<HttpClient> m_connection;
};

} // namespace lumo
