#include "app/translation/account_translation.h"

#include "app/account/account_controller.h"
#include "app/account/task_key.h"
#include "app/core/errors.h"
#include "app/core/json.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kCancelled = u"翻译请求已取消"_s;
const QString kNoImage = u"图片数据不可用"_s;
const QString kImageTooLarge = u"图片超过 1 MB，请缩小后重试"_s;
const QString kImageKind = u"账号翻译只支持 PNG 或 JPEG 图片"_s;
const QString kNoTranslation = u"服务端未返回译文"_s;

// "usage"."total_tokens" when it is a number (whole part; a huge unsigned one saturates).
std::optional<qint64> tokenCount(const Json& data) {
    const auto usage = data.find("usage");
    if (usage == data.end() || !usage->is_object()) {
        return std::nullopt;
    }
    const auto total = usage->find("total_tokens");
    if (total == usage->end() || !total->is_number()) {
        return std::nullopt;
    }
    if (total->is_number_unsigned()) {
        const auto value = total->get<std::uint64_t>();
        return value > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(value);
    }
    if (total->is_number_integer()) {
        return total->get<std::int64_t>();
    }
    const double value = total->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        return std::nullopt;
    }
    return qint64(std::trunc(value));
}

Json translationBody(const Clip& clip, const QString& source, const QString& target) {
    const auto code = [](const QString& language) {
        return toStd(language == u"zh-CN"_s ? u"zh"_s : language);
    };
    Json body = Json::object();
    body["source_language"] = code(source);
    body["target_language"] = code(target);
    if (clip.kind == u"image"_s) {
        if (!clip.image || clip.image->isEmpty()) {
            throw FormatError(kNoImage);
        }
        const QByteArray& bytes = *clip.image;
        if (bytes.size() > AccountTranslation::kMaxImageBytes) {
            throw FormatError(kImageTooLarge);
        }
        const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
        std::string mime;
        if (bytes.size() > 8 && byte(0) == 0x89 && byte(1) == 0x50) {
            mime = "image/png";
        } else if (bytes.size() > 3 && byte(0) == 0xFF && byte(1) == 0xD8) {
            mime = "image/jpeg";
        } else {
            throw FormatError(kImageKind);
        }
        Json image = Json::object();
        image["mime_type"] = mime;
        image["data_base64"] = bytes.toBase64().toStdString();
        body["image"] = std::move(image);
    } else {
        body["text"] = toStd(clip.text);
    }
    return body;
}

} // namespace

AccountTranslation::AccountTranslation(AccountController* account)
    : AccountTranslation(account, AccountController::defaultLimits()) {}

AccountTranslation::AccountTranslation(AccountController* account, HttpLimits limits)
    : m_account(account)
    , m_connection(std::make_shared<HttpClient>(limits)) {}

AccountTranslation::~AccountTranslation() {
    close();
}

void AccountTranslation::close() {
    m_connection->close();
}

Task<TranslationResult> AccountTranslation::translate(TranslationJob job) {
    if (m_connection->isClosed() || !m_account) {
        throw FormatError(kCancelled);
    }
    AccountRequest request;
    request.method = "POST";
    request.path = u"/translate"_s;
    request.body = translationBody(job.clip, job.source, job.target);
    const QString key = job.requestKey.isEmpty() ? newTaskKey() : job.requestKey;
    request.headers.append({"Idempotency-Key", key.toUtf8()});
    // The account may go while the request runs; its answer is then discarded there.
    QPointer<AccountController> account = m_account;
    auto sending = account->send(std::move(request), m_connection);
    const Json data = co_await sending;
    const auto translation = data.is_object() ? jsonString(data, "translation") : std::nullopt;
    if (!translation || translation->trimmed().isEmpty()) {
        throw FormatError(kNoTranslation);
    }
    TranslationResult result;
    result.translation = *translation;
    result.totalTokens = tokenCount(data);
    if (account) {
        // The quota shown elsewhere follows; a failure here changes nothing for the translation.
        startDetached(account->refresh(), [](const std::exception&) {});
    }
    co_return result;
}

} // namespace lumo
