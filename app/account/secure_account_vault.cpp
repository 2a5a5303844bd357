#include "app/account/secure_account_vault.h"

#include "app/core/errors.h"
#include "app/secure_store/secure_store.h"

using namespace Qt::StringLiterals;

namespace lumo {

SecureAccountVault::SecureAccountVault(std::shared_ptr<SecureStore> store)
    : m_store(std::move(store)) {}

Task<std::optional<QString>> SecureAccountVault::read() {
    const std::shared_ptr<SecureStore> store = m_store;
    auto readTask = store->read(QString::fromUtf16(kKey));
    co_return co_await readTask;
}

Task<> SecureAccountVault::write(QString value) {
    const std::shared_ptr<SecureStore> store = m_store;
    const QString key = QString::fromUtf16(kKey);
    auto writeTask = store->write(key, value);
    co_await writeTask;
    auto readTask2 = store->read(key);
    const std::optional<QString> back = co_await readTask2;
    if (back != value) {
        throw FormatError(u"系统未保存登录信息，请检查安全存储权限"_s);
    }
}

} // namespace lumo
