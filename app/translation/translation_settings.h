#pragma once

#include "app/core/async.h"
#include "app/translation/translation_config.h"

#include <memory>

namespace lumo {

class SecureStore;

// Reads and writes the chat-completion configuration in the secure store, never anywhere else.
class TranslationSettings {
public:
    static constexpr char16_t kKey[] = u"lumoC.translation.config.v1";

    // The system's secure store unless another is given.
    explicit TranslationSettings(std::shared_ptr<SecureStore> store = {});

    // The defaults when nothing is stored; FormatError when the stored value does not decode.
    Task<TranslationConfig> load() const;
    // Validates (without requiring a token), writes and reads back. An empty token replaces, and
    // so removes, a stored one.
    Task<> save(TranslationConfig config) const;

private:
    std::shared_ptr<SecureStore> m_store;
};

// Reads and writes the Baidu Translate credentials in the secure store.
class BaiduTranslationSettings {
public:
    static constexpr char16_t kKey[] = u"lumoC.baidu.translation.v1";

    explicit BaiduTranslationSettings(std::shared_ptr<SecureStore> store = {});

    // Both fields empty when nothing is stored.
    Task<BaiduTranslationConfig> load() const;
    Task<> save(BaiduTranslationConfig config) const;

private:
    std::shared_ptr<SecureStore> m_store;
};

} // namespace lumo
