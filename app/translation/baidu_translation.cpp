#include "app/translation/baidu_translation.h"

#include "app/core/errors.h"
#include "app/core/json.h"

#include <QCryptographicHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kTooLarge = u"百度翻译响应过大"_s;
const QString kInvalid = u"百度翻译返回格式无效"_s;
const QString kNoTranslation = u"百度翻译没有返回译文"_s;

QString codeText(const Json& code) {
    if (code.is_string()) {
        return fromStd(code.get<std::string>());
    }
    return fromStd(code.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString errorMessage(const QString& code) {
    if (code == u"54001"_s) {
        return u"百度翻译签名错误，请检查 APP ID 和密钥"_s;
    }
    if (code == u"54003"_s) {
        return u"百度翻译请求过于频繁，请稍后重试"_s;
    }
    if (code == u"58002"_s) {
        return u"百度翻译服务未开通或已停用"_s;
    }
    return u"百度翻译未完成（错误码 %1）"_s.arg(code);
}

} // namespace

std::optional<QString> baiduSourceLanguage(const QString& code) {
    if (code == u"auto"_s) {
        return u"auto"_s;
    }
    return baiduTargetLanguage(code);
}

std::optional<QString> baiduTargetLanguage(const QString& code) {
    if (code == u"zh-CN"_s) {
        return u"zh"_s;
    }
    if (code == u"en"_s) {
        return u"en"_s;
    }
    return std::nullopt;
}

QByteArray baiduSign(const QString& appId, const QString& q, const QString& salt,
                     const QString& secretKey) {
    const QByteArray input = appId.toUtf8() + q.toUtf8() + salt.toUtf8() + secretKey.toUtf8();
    return QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex();
}

QByteArray formEncode(const QList<std::pair<QString, QString>>& fields) {
    auto encode = [](const QString& text) {
        // Letters, digits and "-._~" stay; a literal "%" becomes "%25", so "%20" is always a space.
        return text.toUtf8().toPercentEncoding().replace("%20", "+");
    };
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += encode(name) + '=' + encode(value);
    }
    return body;
}

TranslationResult readBaiduAnswer(int status, const QByteArray& body, bool bodyTooLarge) {
    if (status != 200) {
        throw FormatError(u"百度翻译请求失败（HTTP %1）"_s.arg(status));
    }
    if (bodyTooLarge || body.size() > kBaiduMaxAnswerBytes) {
        throw FormatError(kTooLarge);
    }
    const std::optional<Json> parsed = tryParseJson(body);
    if (!parsed || !parsed->is_object()) {
        throw FormatError(kInvalid);
    }
    const Json& answer = *parsed;
    const auto code = answer.find("error_code");
    if (code != answer.end() && !code->is_null()) {
        throw FormatError(errorMessage(codeText(*code)));
    }
    const auto results = answer.find("trans_result");
    QStringList lines;
    if (results != answer.end() && results->is_array()) {
        for (const Json& entry : *results) {
            const std::optional<QString> dst = jsonString(entry, "dst");
            if (dst) {
                lines.append(*dst);
            }
        }
    }
    TranslationResult result;
    result.translation = lines.join(u'\n').trimmed();
    if (result.translation.isEmpty()) {
        throw FormatError(kNoTranslation);
    }
    return result;
}

} // namespace lumo
