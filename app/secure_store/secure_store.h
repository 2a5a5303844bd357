#pragma once

#include "app/core/async.h"
#include "app/core/errors.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace lumo {

// The secure store could not be read or written (locked, missing, refused, or too slow). The
// message is a diagnostic; screens show their own sentence.
class SecureStoreError : public Error {
public:
    using Error::Error;
};

// The operating system's per-user secret store, as string values under keys. The only place
// where tokens, keys and sessions are kept.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Nothing when the key is absent.
    virtual Task<std::optional<QString>> read(QString key) = 0;
    virtual Task<> write(QString key, QString value) = 0;
    // Removing an absent key succeeds.
    virtual Task<> remove(QString key) = 0;
};

// SecureStore over QtKeychain (Secret Service on Linux, Credential Manager on Windows). Every job
// has a time-out of its own: a locked keyring that waits for a password prompt must not hang the
// caller. A job that times out is left to finish on its own and its result is dropped.
class KeychainStore : public SecureStore {
public:
    static constexpr char16_t kService[] = u"lumoC";

    explicit KeychainStore(QString service = QString::fromUtf16(kService),
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));

    Task<std::optional<QString>> read(QString key) override;
    Task<> write(QString key, QString value) override;
    Task<> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

// The store Lumo uses: the system's keychain, unless a test installed another (null restores the
// keychain), so that tests of screens keep their settings apart from the session's keyring.
std::shared_ptr<SecureStore> systemSecureStore();
void setSystemSecureStoreForTesting(std::shared_ptr<SecureStore> store);

} // namespace lumo
