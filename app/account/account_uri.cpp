#include "app/account/account_uri.h"

#include "app/core/errors.h"

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kNeedsHttps = u"账号服务需使用 HTTPS；本机测试可用 http://127.0.0.1:4180"_s;
const QString kBadPath = u"服务地址只能填写网站根地址或以 /api/v1 结尾的 API 地址"_s;

} // namespace

bool isAccountLoopbackHost(const QString& host) {
    return host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"::1"_s;
}

QUrl accountUri(const QString& text) {
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment()) {
        throw FormatError(kNeedsHttps);
    }
    const QString scheme = url.scheme();
    if (scheme != u"https"_s && !(scheme == u"http"_s && isAccountLoopbackHost(url.host()))) {
        throw FormatError(kNeedsHttps);
    }
    QString path = url.path();
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    if (!path.isEmpty() && path != u"/api/v1"_s) {
        throw FormatError(kBadPath);
    }
    url.setPath(u"/api/v1"_s);
    return url;
}

} // namespace lumo
