#include "app/net/http_error_text.h"

#include "app/core/errors.h"

#include <array>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

struct Row {
    HttpService service;
    HttpError::Kind kind;
    const char16_t* sentence;
};

using Kind = HttpError::Kind;

constexpr std::array kSentences{
    Row{HttpService::ChatCompletion, Kind::Timeout, u"翻译超时，请重试或切换更快的模型"},
    Row{HttpService::ChatCompletion, Kind::Socket, u"无法连接接口，请检查地址和网络"},
    Row{HttpService::ChatCompletion, Kind::Tls, u"接口证书校验失败，请检查 HTTPS 配置"},
    Row{HttpService::Baidu, Kind::Timeout, u"百度翻译超时，请重试"},
    Row{HttpService::Baidu, Kind::Socket, u"无法连接百度翻译，请检查网络"},
    Row{HttpService::Baidu, Kind::Tls, u"百度翻译证书校验失败"},
    Row{HttpService::Account, Kind::Timeout, u"请求超时；如果是翻译任务，可稍后重试"},
    Row{HttpService::Account, Kind::Socket, u"无法连接账号服务，本地剪切板仍可使用"},
    Row{HttpService::Account, Kind::Tls, u"账号服务证书校验失败，请检查 HTTPS 配置"},
};

} // namespace

std::optional<QString> httpErrorSentence(HttpService service, HttpError::Kind kind) {
    for (const Row& row : kSentences) {
        if (row.service == service && row.kind == kind) {
            return QString::fromUtf16(row.sentence);
        }
    }
    return std::nullopt;
}

void throwForUser(HttpService service, const HttpError& error) {
    if (const auto sentence = httpErrorSentence(service, error.kind())) {
        throw FormatError(*sentence);
    }
    throw error;
}

} // namespace lumo
