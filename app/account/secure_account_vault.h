#pragma once

#include "app/core/async.h"

#include <QString>

#include <memory>
#include <optional>

namespace lumo {

class SecureStore;

// The stored account session: one JSON text under "lumoC.account.v1" in the secure store. A write
// is read back and compared, so that a store that silently keeps nothing is noticed.
class SecureAccountVault {
public:
    static constexpr char16_t kKey[] = u"lumoC.account.v1";

    explicit SecureAccountVault(std::shared_ptr<SecureStore> store);

    Task<std::optional<QString>> read();
    // FormatError "系统未保存登录信息，请检查安全存储权限" when the value reads back different;
    // the store's own error when it refuses.
    Task<> write(QString value);

private:
    std::shared_ptr<SecureStore> m_store;
};

} // namespace lumo
