#include "app/translation/translation_config.h"

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/translation/translation_endpoints.h"

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kInvalidEndpoint = u"请输入有效的 HTTP / HTTPS 接口地址"_s;
const QString kNoModel = u"请填写模型名称"_s;
const QString kMaxTokensRange = u"最大输出 Token 请设置为 128–65536"_s;
const QString kNoToken = u"请先在设置中填写 API Token"_s;
const QString kTokenLineBreak = u"Token 不能包含换行"_s;
const QString kStoredConfigInvalid = u"已保存的翻译接口配置无效"_s;
const QString kBaiduMissing = u"请填写百度翻译 APP ID 和密钥"_s;
const QString kBaiduInvalid = u"百度翻译凭据格式无效"_s;
const QString kStoredBaiduInvalid = u"已保存的百度翻译凭据无效"_s;

bool hasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

TranslationConfig TranslationConfig::defaults() {
    TranslationConfig config;
    config.endpoint = defaultChatEndpoint();
    return config;
}

QUrl TranslationConfig::uri() const {
    QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasFragment()) {
        throw FormatError(kInvalidEndpoint);
    }
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    if (path.isEmpty()) {
        path = u"/v1/chat/completions"_s;
    } else if (path.endsWith(u"/v1"_s)) {
        path += u"/chat/completions"_s;
    }
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

bool TranslationConfig::isLocal() const {
    try {
        const QString host = uri().host();
        return host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"::1"_s;
    } catch (const FormatError&) {
        return false;
    }
}

void TranslationConfig::validate(bool requireToken) const {
    (void)uri();
    if (model.trimmed().isEmpty()) {
        throw FormatError(kNoModel);
    }
    if (maxTokens < kMinMaxTokens || maxTokens > kMaxMaxTokens) {
        throw FormatError(kMaxTokensRange);
    }
    if (requireToken && token.trimmed().isEmpty() && !isLocal()) {
        throw FormatError(kNoToken);
    }
    if (hasLineBreak(token)) {
        throw FormatError(kTokenLineBreak);
    }
}

QByteArray TranslationConfig::encode() const {
    Json object = Json::object();
    object["endpoint"] = toStd(endpoint);
    object["model"] = toStd(model);
    object["token"] = toStd(token);
    object["maxTokens"] = maxTokens;
    object["vision"] = vision;
    return dumpJson(object);
}

TranslationConfig TranslationConfig::decode(const QByteArray& json) {
    const std::optional<Json> parsed = tryParseJson(json);
    if (!parsed || !parsed->is_object()) {
        throw FormatError(kStoredConfigInvalid);
    }
    const Json& object = *parsed;
    TranslationConfig config;
    const std::optional<QString> endpoint = jsonString(object, "endpoint");
    const std::optional<QString> model = jsonString(object, "model");
    if (!endpoint || !model) {
        throw FormatError(kStoredConfigInvalid);
    }
    config.endpoint = *endpoint;
    config.model = *model;

    const auto token = object.find("token");
    if (token != object.end() && !token->is_null()) {
        if (!token->is_string()) {
            throw FormatError(kStoredConfigInvalid);
        }
        config.token = fromStd(token->get<std::string>());
    }
    const auto maxTokens = object.find("maxTokens");
    if (maxTokens != object.end() && !maxTokens->is_null()) {
        if (maxTokens->is_number_unsigned()) {
            // Beyond any valid maximum; kept out of qint64's range problems.
            const auto value = maxTokens->get<std::uint64_t>();
            config.maxTokens =
                value > std::uint64_t(kMaxMaxTokens) ? kMaxMaxTokens + 1 : qint64(value);
        } else if (maxTokens->is_number_integer()) {
            config.maxTokens = maxTokens->get<std::int64_t>();
        } else {
            throw FormatError(kStoredConfigInvalid);
        }
    }
    const auto vision = object.find("vision");
    config.vision = vision != object.end() && vision->is_boolean() && vision->get<bool>();
    config.validate(false);
    return config;
}

void BaiduTranslationConfig::validate() const {
    if (appId.trimmed().isEmpty() || secretKey.trimmed().isEmpty()) {
        throw FormatError(kBaiduMissing);
    }
    for (const QChar c : appId) {
        if (c.isSpace()) {
            throw FormatError(kBaiduInvalid);
        }
    }
    if (hasLineBreak(secretKey)) {
        throw FormatError(kBaiduInvalid);
    }
}

QByteArray BaiduTranslationConfig::encode() const {
    Json object = Json::object();
    object["appId"] = toStd(appId);
    object["secretKey"] = toStd(secretKey);
    return dumpJson(object);
}

BaiduTranslationConfig BaiduTranslationConfig::decode(const QByteArray& json) {
    const std::optional<Json> parsed = tryParseJson(json);
    if (!parsed || !parsed->is_object()) {
        throw FormatError(kStoredBaiduInvalid);
    }
    auto member = [&](const char* key) {
        const auto it = parsed->find(key);
        if (it == parsed->end() || it->is_null()) {
            return QString();
        }
        if (!it->is_string()) {
            throw FormatError(kStoredBaiduInvalid);
        }
        return fromStd(it->get<std::string>());
    };
    BaiduTranslationConfig config;
    config.appId = member("appId");
    config.secretKey = member("secretKey");
    return config;
}

} // namespace lumo
