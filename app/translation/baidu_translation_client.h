#pragma once

#include "app/core/async.h"
#include "app/net/http_client.h"
#include "app/store/clip.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_result.h"

#include <QUrl>

#include <memory>

namespace lumo {

// Translates one text between Chinese and English through Baidu Translate with the user's own
// credentials. One client serves one translation; its owner closes it to cancel.
class BaiduTranslationClient {
public:
    static HttpLimits defaultLimits();

    explicit BaiduTranslationClient(QUrl endpoint, HttpLimits limits = defaultLimits());
    ~BaiduTranslationClient(); // closes
    BaiduTranslationClient(const BaiduTranslationClient&) = delete;
    BaiduTranslationClient& operator=(const BaiduTranslationClient&) = delete;

    Task<TranslationResult> translate(BaiduTranslationConfig config, Clip clip, QString source,
                                      QString target);
    void close();

private:
    struct State {
        bool cancelled = false;
        std::shared_ptr<HttpClient> pool;
    };
    QUrl m_endpoint;
    HttpLimits m_limits;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace lumo
