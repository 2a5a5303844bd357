#pragma once

#include "app/core/async.h"
#include "app/net/http_client.h"
#include "app/store/clip.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_result.h"

#include <memory>

namespace lumo {

// Translates one clip through a chat-completion endpoint. One client serves one translation; its
// owner closes it to cancel, and may destroy it while the request runs.
class TranslationClient {
public:
    static constexpr qint64 kMaxImageBytes = 10'485'760;
    static constexpr qsizetype kMaxTextLength = 50'000;
    static HttpLimits defaultLimits();

    explicit TranslationClient(HttpLimits limits = defaultLimits());
    ~TranslationClient(); // closes
    TranslationClient(const TranslationClient&) = delete;
    TranslationClient& operator=(const TranslationClient&) = delete;

    Task<TranslationResult> translate(TranslationConfig config, Clip clip, QString source,
                                      QString target);
    // Later calls fail with "翻译请求已取消"; a running request ends at once.
    void close();

private:
    struct State {
        bool cancelled = false;
        std::shared_ptr<HttpClient> pool;
    };
    HttpLimits m_limits;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace lumo
