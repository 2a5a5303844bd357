#pragma once
// A secure store in memory, for the failure paths a real keyring cannot be made to take: a write
// that fails, a value that reads back different, a read that fails.

#include "app/secure_store/secure_store.h"

#include <QHash>

namespace lumo::test {

class MemorySecureStore : public SecureStore {
public:
    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    bool dropWrites = false; // a write "succeeds" but nothing is kept
    int writes = 0;

    Task<std::optional<QString>> read(QString key) override {
        if (failReads) {
            throw SecureStoreError(QStringLiteral("memory store: read refused"));
        }
        const auto it = values.constFind(key);
        co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    Task<> write(QString key, QString value) override {
        if (failWrites) {
            throw SecureStoreError(QStringLiteral("memory store: write refused"));
        }
        ++writes;
        if (!dropWrites) {
            values.insert(key, value);
        }
        co_return;
    }
    Task<> remove(QString key) override {
        values.remove(key);
        co_return;
    }
};

} // namespace lumo::test
