#include "app/account/account_envelope.h"

#include "app/account/account_api_exception.h"
#include "app/core/errors.h"

using namespace Qt::StringLiterals;

namespace lumo {

Json readAccountEnvelope(int status, const QByteArray& body, bool bodyTooLarge) {
    if (bodyTooLarge || body.size() > kAccountMaxAnswerBytes) {
        throw FormatError(u"账号服务响应过大"_s);
    }
    // Strict UTF-8: ill-formed bytes make the parse fail.
    std::optional<Json> parsed = tryParseJson(body);
    const bool isObject = parsed && parsed->is_object();
    if (status >= 200 && status <= 299) {
        if (!isObject) {
            throw Error(
                u"the account service answered %1 with a body that is not a JSON object"_s.arg(
                    status));
        }
        const auto data = parsed->find("data");
        if (data == parsed->end()) {
            throw FormatError(u"账号服务响应缺少数据"_s);
        }
        return *data;
    }
    // A refusal counts as one even when its body is not the service's own (a proxy's error page,
    // a redirect): a 401 must still end the session.
    QString code = u"REQUEST_FAILED"_s;
    QString message = u"账号操作未完成"_s;
    if (isObject) {
        const auto error = parsed->find("error");
        if (error != parsed->end() && error->is_object()) {
            if (const auto text = jsonString(*error, "code"); text && !text->isEmpty()) {
                code = *text;
            }
            if (const auto text = jsonString(*error, "message"); text && !text->isEmpty()) {
                message = *text;
            }
        }
    }
    throw AccountApiException(status, code, message);
}

} // namespace lumo
