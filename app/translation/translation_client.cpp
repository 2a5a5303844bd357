#include "app/translation/translation_client.h"

#include "app/core/errors.h"
#include "app/net/http_error.h"
#include "app/translation/chat_completion.h"
#include "app/translation/translation_languages.h"

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kCancelled = u"翻译请求已取消"_s;
const QString kLanguages = u"请选择有效的源语言和目标语言"_s;
const QString kNoVision = u"图片翻译需要在设置中启用支持图片的视觉模型"_s;
const QString kImageTooLarge = u"图片翻译暂限 10 MB，请使用较小的图片"_s;
const QString kTextTooLong = u"单次翻译暂限 50000 字符，请拆分较长的内容"_s;
const QString kTimeout = u"翻译超时，请重试或切换更快的模型"_s;
const QString kNoConnection = u"无法连接接口，请检查地址和网络"_s;
const QString kCertificate = u"接口证书校验失败，请检查 HTTPS 配置"_s;

} // namespace

HttpLimits TranslationClient::defaultLimits() {
    return HttpLimits{std::chrono::seconds(15), std::chrono::seconds(90), kChatMaxAnswerBytes};
}

TranslationClient::TranslationClient(HttpLimits limits)
    : m_limits(limits) {}

TranslationClient::~TranslationClient() {
    close();
}

void TranslationClient::close() {
    m_state->cancelled = true;
    if (auto pool = std::exchange(m_state->pool, nullptr)) {
        pool->close();
    }
}

Task<TranslationResult> TranslationClient::translate(TranslationConfig config, Clip clip,
                                                     QString source, QString target) {
    // Only the shared state is touched after the first wait: the client may be gone by then.
    const std::shared_ptr<State> state = m_state;
    if (state->cancelled) {
        throw FormatError(kCancelled);
    }
    config.validate(true);
    if (!isTranslationSource(source) || !isTranslationTarget(target)) {
        throw FormatError(kLanguages);
    }
    const bool isImage = clip.kind == u"image"_s;
    if (isImage && !config.vision) {
        throw FormatError(kNoVision);
    }
    if (clip.image && clip.image->size() > kMaxImageBytes) {
        throw FormatError(kImageTooLarge);
    }
    if (!isImage && clip.text.size() > kMaxTextLength) {
        throw FormatError(kTextTooLong);
    }

    HttpRequest request;
    request.url = config.uri();
    request.contentType = "application/json; charset=utf-8";
    if (const auto authorization = chatAuthorization(config.token)) {
        request.headers.append({"authorization", *authorization});
    }
    request.body = chatRequestBody(config, clip, source, target);

    auto pool = std::make_shared<HttpClient>(m_limits);
    state->pool = pool;
    try {
        auto sending = pool->post(std::move(request));
        const HttpResponse response = co_await sending;
        if (state->pool == pool) {
            state->pool.reset();
        }
        pool->close();
        co_return readChatAnswer(response.status, response.body, response.bodyTooLarge);
    } catch (const HttpError& error) {
        if (state->pool == pool) {
            state->pool.reset();
        }
        pool->close();
        switch (error.kind()) {
        case HttpError::Kind::Timeout:
            throw FormatError(kTimeout);
        case HttpError::Kind::Socket:
            throw FormatError(kNoConnection);
        case HttpError::Kind::Tls:
            throw FormatError(kCertificate);
        default:
            throw;
        }
    }
}

} // namespace lumo
