#include "app/translation/translation_settings.h"

#include "app/core/errors.h"
#include "app/secure_store/secure_store.h"

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kChatNotSaved = u"系统未保存配置，请检查安全存储权限"_s;
const QString kBaiduNotSaved = u"百度翻译凭据未保存，请检查系统安全存储"_s;

// Writes value under key and fails with notSaved unless the same value reads back.
Task<> writeChecked(std::shared_ptr<SecureStore> store, QString key, QString value,
                    QString notSaved) {
    auto writing = store->write(key, value);
    co_await writing;
    auto reading = store->read(key);
    const std::optional<QString> stored = co_await reading;
    if (stored != value) {
        throw FormatError(notSaved);
    }
}

} // namespace

TranslationSettings::TranslationSettings(std::shared_ptr<SecureStore> store)
    : m_store(store ? std::move(store) : systemSecureStore()) {}

Task<TranslationConfig> TranslationSettings::load() const {
    auto store = m_store;
    auto reading = store->read(QString::fromUtf16(kKey));
    const std::optional<QString> stored = co_await reading;
    if (!stored) {
        co_return TranslationConfig::defaults();
    }
    co_return TranslationConfig::decode(stored->toUtf8());
}

Task<> TranslationSettings::save(TranslationConfig config) const {
    config.validate(false);
    auto writing = writeChecked(m_store, QString::fromUtf16(kKey),
                                QString::fromUtf8(config.encode()), kChatNotSaved);
    co_await writing;
}

BaiduTranslationSettings::BaiduTranslationSettings(std::shared_ptr<SecureStore> store)
    : m_store(store ? std::move(store) : systemSecureStore()) {}

Task<BaiduTranslationConfig> BaiduTranslationSettings::load() const {
    auto store = m_store;
    auto reading = store->read(QString::fromUtf16(kKey));
    const std::optional<QString> stored = co_await reading;
    if (!stored) {
        co_return BaiduTranslationConfig{};
    }
    co_return BaiduTranslationConfig::decode(stored->toUtf8());
}

Task<> BaiduTranslationSettings::save(BaiduTranslationConfig config) const {
    config.validate();
    auto writing = writeChecked(m_store, QString::fromUtf16(kKey),
                                QString::fromUtf8(config.encode()), kBaiduNotSaved);
    co_await writing;
}

} // namespace lumo
