#include "app/translation/translation_client.h"

#include "app/core/errors.h"
#include "app/net/http_error.h"
#include "app/net/http_error_text.h"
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
const QString kNoConfig = u"请先配置大模型 API"_s;

} // namespace

HttpLimits TranslationClient::defaultLimits() {
    return HttpLimits{std::chrono::seconds(15), std::chrono::seconds(90), kChatMaxAnswerBytes};
}

TranslationClient::TranslationClient(HttpLimits limits)
    : m_sender(limits) {}

TranslationClient::TranslationClient(TranslationConfig config, HttpLimits limits)
    : m_config(std::move(config))
    , m_sender(limits) {}

TranslationClient::~TranslationClient() {
    close();
}

void TranslationClient::close() {
    m_sender.cancel();
}

Task<TranslationResult> TranslationClient::translate(TranslationJob job) {
    if (!m_config) {
        throw FormatError(kNoConfig);
    }
    auto translating =
        translate(*m_config, std::move(job.clip), std::move(job.source), std::move(job.target));
    co_return co_await translating;
}

Task<TranslationResult> TranslationClient::translate(TranslationConfig config, Clip clip,
                                                     QString source, QString target) {
    if (m_sender.cancelled()) {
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

    // Nothing of the client is touched after the request went out: it may be gone by then.
    auto sending = m_sender.send(std::move(request));
    HttpResponse response;
    try {
        response = co_await sending;
    } catch (const HttpError& error) {
        throwForUser(HttpService::ChatCompletion, error);
    }
    co_return readChatAnswer(response.status, response.body, response.bodyTooLarge);
}

} // namespace lumo
