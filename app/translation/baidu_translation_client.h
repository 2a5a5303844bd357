#pragma once

#include "app/core/async.h"
#include "app/net/http_sender.h"
#include "app/store/clip.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_provider.h"
#include "app/translation/translation_result.h"

#include <QUrl>

#include <optional>

namespace lumo {

// Translates one text between Chinese and English through Baidu Translate with the user's own
// credentials. One client serves one translation; its owner closes it to cancel. As a
// TranslationProvider it translates with the credentials it was made with, text only.
class BaiduTranslationClient : public TranslationProvider {
public:
    static HttpLimits defaultLimits();

    explicit BaiduTranslationClient(QUrl endpoint, HttpLimits limits = defaultLimits());
    BaiduTranslationClient(QUrl endpoint, BaiduTranslationConfig config,
                           HttpLimits limits = defaultLimits());
    ~BaiduTranslationClient() override; // closes
    BaiduTranslationClient(const BaiduTranslationClient&) = delete;
    BaiduTranslationClient& operator=(const BaiduTranslationClient&) = delete;

    Task<TranslationResult> translate(BaiduTranslationConfig config, Clip clip, QString source,
                                      QString target);
    // With the credentials given at construction ("请先配置百度翻译" without them).
    Task<TranslationResult> translate(TranslationJob job) override;
    void close() override;
    bool needsText() const override { return true; }
    // Requests not ended yet (0 or 1).
    int running() const { return m_sender.running(); }

private:
    QUrl m_endpoint;
    std::optional<BaiduTranslationConfig> m_config;
    HttpSender m_sender;
};

} // namespace lumo
