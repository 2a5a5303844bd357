#include "app/secure_store/secure_store.h"

#include <QCoroSignal>
#include <QPointer>

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

// Starts job and waits for it at most timeout. Returns the finished job, which deletes itself
// once control is back in the event loop; throws on a time-out.
Task<QKeychain::Job*> finish(QKeychain::Job* job, std::chrono::milliseconds timeout, QString what) {
    job->setAutoDelete(true);
    QPointer<QKeychain::Job> guard(job);
    auto finished = qCoro(job, &QKeychain::Job::finished, timeout);
    job->start();
    const auto result = co_await finished;
    if (!result || !guard) {
        throw SecureStoreError(u"secure store: %1 timed out"_s.arg(what));
    }
    co_return job;
}

} // namespace

KeychainStore::KeychainStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service))
    , m_timeout(timeout) {}

Task<std::optional<QString>> KeychainStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    auto finishing = finish(job, m_timeout, u"reading %1"_s.arg(key));
    co_await finishing;
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreError(
            u"secure store: reading %1 failed: %2"_s.arg(key, job->errorString()));
    }
    co_return job->textData();
}

Task<> KeychainStore::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    auto finishing = finish(job, m_timeout, u"writing %1"_s.arg(key));
    co_await finishing;
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreError(
            u"secure store: writing %1 failed: %2"_s.arg(key, job->errorString()));
    }
}

Task<> KeychainStore::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    auto finishing = finish(job, m_timeout, u"removing %1"_s.arg(key));
    co_await finishing;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw SecureStoreError(
            u"secure store: removing %1 failed: %2"_s.arg(key, job->errorString()));
    }
}

namespace {

std::shared_ptr<SecureStore>& installedStore() {
    static std::shared_ptr<SecureStore> store;
    return store;
}

} // namespace

std::shared_ptr<SecureStore> systemSecureStore() {
    if (const auto& installed = installedStore()) {
        return installed;
    }
    return std::make_shared<KeychainStore>();
}

void setSystemSecureStoreForTesting(std::shared_ptr<SecureStore> store) {
    installedStore() = std::move(store);
}

} // namespace lumo
