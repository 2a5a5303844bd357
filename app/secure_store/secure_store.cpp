#include "app/secure_store/secure_store.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

// Keychain jobs stay alive until their owner has read them. A job that deleted itself right after
// finishing could go before the queued call that reports its end, and its waiter would never
// resume: test loops deliver deferred deletes ahead of other posted events.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename T> using OwnedJob = std::unique_ptr<T, LaterDeleter>;

template <typename T> OwnedJob<T> makeJob(const QString& service, const QString& key) {
    OwnedJob<T> job(new T(service));
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// Starts job and waits for it at most timeout. A job that times out is left to finish on its own
// and then deletes itself; the caller gets a SecureStoreError.
template <typename T>
Task<OwnedJob<T>> finish(OwnedJob<T> job, std::chrono::milliseconds timeout, QString what) {
    auto finished = qCoro(job.get(), &QKeychain::Job::finished, timeout);
    job->start();
    const auto result = co_await finished;
    if (!result) {
        QKeychain::Job* running = job.release();
        QObject::connect(running, &QKeychain::Job::finished, running, &QObject::deleteLater);
        throw SecureStoreError(u"secure store: %1 timed out"_s.arg(what));
    }
    co_return job;
}

} // namespace

KeychainStore::KeychainStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service))
    , m_timeout(timeout) {}

Task<std::optional<QString>> KeychainStore::read(QString key) {
    auto finishing = finish(makeJob<QKeychain::ReadPasswordJob>(m_service, key), m_timeout,
                            u"reading %1"_s.arg(key));
    const auto job = co_await finishing;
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
    auto writing = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    writing->setTextData(value);
    auto finishing = finish(std::move(writing), m_timeout, u"writing %1"_s.arg(key));
    const auto job = co_await finishing;
    if (job->error() != QKeychain::NoError) {
        throw SecureStoreError(
            u"secure store: writing %1 failed: %2"_s.arg(key, job->errorString()));
    }
}

Task<> KeychainStore::remove(QString key) {
    auto finishing = finish(makeJob<QKeychain::DeletePasswordJob>(m_service, key), m_timeout,
                            u"removing %1"_s.arg(key));
    const auto job = co_await finishing;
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
