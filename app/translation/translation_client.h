#pragma once

#include "app/core/async.h"
#include "app/net/http_sender.h"
#include "app/store/clip.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_provider.h"
#include "app/translation/translation_result.h"

#include <optional>

namespace lumo {

// Translates one clip through a chat-completion endpoint. One client serves one translation; its
// owner closes it to cancel, and may destroy it while the request runs. As a TranslationProvider
// it translates with the configuration it was made with.
class TranslationClient : public TranslationProvider {
public:
    static constexpr qint64 kMaxImageBytes = 10'485'760;
    static constexpr qsizetype kMaxTextLength = 50'000;
    static HttpLimits defaultLimits();

    explicit TranslationClient(HttpLimits limits = defaultLimits());
    explicit TranslationClient(TranslationConfig config, HttpLimits limits = defaultLimits());
    ~TranslationClient() override; // closes
    TranslationClient(const TranslationClient&) = delete;
    TranslationClient& operator=(const TranslationClient&) = delete;

    Task<TranslationResult> translate(TranslationConfig config, Clip clip, QString source,
                                      QString target);
    // With the configuration given at construction ("请先配置大模型 API" without one).
    Task<TranslationResult> translate(TranslationJob job) override;
    // Later calls fail with "翻译请求已取消"; a running request ends at once.
    void close() override;
    // Requests not ended yet (0 or 1).
    int running() const { return m_sender.running(); }

private:
    std::optional<TranslationConfig> m_config;
    HttpSender m_sender;
};

} // namespace lumo
