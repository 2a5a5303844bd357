#include "app/translation/baidu_translation_client.h"

#include "app/core/errors.h"
#include "app/net/http_error.h"
#include "app/net/http_error_text.h"
#include "app/translation/baidu_translation.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kCancelled = u"翻译请求已取消"_s;
const QString kNoImages = u"百度文本翻译不支持图片，请先使用截图识字"_s;
const QString kLanguages = u"百度翻译当前支持中文和英文"_s;
const QString kNoText = u"没有可翻译的文字"_s;
const QString kTooLong = u"百度翻译单次最多 6000 字节，请拆分较长内容"_s;
const QString kNoConfig = u"请先配置百度翻译"_s;

QString microsecondsNow() {
    using namespace std::chrono;
    return QString::number(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

} // namespace

HttpLimits BaiduTranslationClient::defaultLimits() {
    return HttpLimits{std::chrono::seconds(10), std::chrono::seconds(25), kBaiduMaxAnswerBytes};
}

BaiduTranslationClient::BaiduTranslationClient(QUrl endpoint, HttpLimits limits)
    : m_endpoint(std::move(endpoint))
    , m_sender(limits) {}

BaiduTranslationClient::BaiduTranslationClient(QUrl endpoint, BaiduTranslationConfig config,
                                               HttpLimits limits)
    : m_endpoint(std::move(endpoint))
    , m_config(std::move(config))
    , m_sender(limits) {}

BaiduTranslationClient::~BaiduTranslationClient() {
    close();
}

void BaiduTranslationClient::close() {
    m_sender.cancel();
}

Task<TranslationResult> BaiduTranslationClient::translate(TranslationJob job) {
    if (!m_config) {
        throw FormatError(kNoConfig);
    }
    auto translating =
        translate(*m_config, std::move(job.clip), std::move(job.source), std::move(job.target));
    co_return co_await translating;
}

Task<TranslationResult> BaiduTranslationClient::translate(BaiduTranslationConfig config, Clip clip,
                                                          QString source, QString target) {
    if (m_sender.cancelled()) {
        throw FormatError(kCancelled);
    }
    config.validate();
    if (clip.kind == u"image"_s) {
        throw FormatError(kNoImages);
    }
    const std::optional<QString> from = baiduSourceLanguage(source);
    const std::optional<QString> to = baiduTargetLanguage(target);
    if (!from || !to) {
        throw FormatError(kLanguages);
    }
    const QString q = clip.text.trimmed();
    if (q.isEmpty()) {
        throw FormatError(kNoText);
    }
    if (q.toUtf8().size() > kBaiduMaxQueryBytes) {
        throw FormatError(kTooLong);
    }
    const QString salt = microsecondsNow();
    const QString sign = QString::fromLatin1(baiduSign(config.appId, q, salt, config.secretKey));

    HttpRequest request;
    request.url = m_endpoint;
    request.contentType = "application/x-www-form-urlencoded";
    request.body = formEncode({{u"q"_s, q},
                               {u"from"_s, *from},
                               {u"to"_s, *to},
                               {u"appid"_s, config.appId},
                               {u"salt"_s, salt},
                               {u"sign"_s, sign}});

    // Nothing of the client is touched after the request went out: it may be gone by then.
    auto sending = m_sender.send(std::move(request));
    HttpResponse response;
    try {
        response = co_await sending;
    } catch (const HttpError& error) {
        throwForUser(HttpService::Baidu, error);
    }
    co_return readBaiduAnswer(response.status, response.body, response.bodyTooLarge);
}

} // namespace lumo
