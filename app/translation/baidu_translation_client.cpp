#include "app/translation/baidu_translation_client.h"

#include "app/core/errors.h"
#include "app/net/http_error.h"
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
const QString kTimeout = u"百度翻译超时，请重试"_s;
const QString kNoConnection = u"无法连接百度翻译，请检查网络"_s;
const QString kCertificate = u"百度翻译证书校验失败"_s;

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
    , m_limits(limits) {}

BaiduTranslationClient::~BaiduTranslationClient() {
    close();
}

void BaiduTranslationClient::close() {
    m_state->cancelled = true;
    if (auto pool = std::exchange(m_state->pool, nullptr)) {
        pool->close();
    }
}

Task<TranslationResult> BaiduTranslationClient::translate(BaiduTranslationConfig config, Clip clip,
                                                          QString source, QString target) {
    const std::shared_ptr<State> state = m_state;
    if (state->cancelled) {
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

    auto pool = std::make_shared<HttpClient>(m_limits);
    state->pool = pool;
    try {
        auto sending = pool->post(std::move(request));
        const HttpResponse response = co_await sending;
        if (state->pool == pool) {
            state->pool.reset();
        }
        pool->close();
        co_return readBaiduAnswer(response.status, response.body, response.bodyTooLarge);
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
