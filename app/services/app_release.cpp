#include "app/services/app_release.h"

#include "app/core/errors.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace lumo {

QString appVersionText() {
    return QString::fromUtf16(kAppVersion) + u'+' + QString::number(kAppBuild);
}

AppRelease AppRelease::fromJson(const Json& data) {
    const auto invalid = [] { return FormatError(u"更新信息格式不兼容"_s); };
    if (!data.is_object()) {
        throw invalid();
    }
    AppRelease release;
    const auto text = [&](const char* key) {
        const std::optional<QString> value = jsonString(data, key);
        if (!value) {
            throw invalid();
        }
        return *value;
    };
    release.version = text("version");
    release.url = text("url");
    release.sha256 = text("sha256");
    release.notes = text("notes");
    const auto build = data.find("build");
    if (build == data.end() || !build->is_number()) {
        throw invalid();
    }
    if (build->is_number_unsigned()) {
        release.build =
            qint64(std::min<std::uint64_t>(build->get<std::uint64_t>(), std::uint64_t(1) << 62));
    } else if (build->is_number_integer()) {
        release.build = build->get<std::int64_t>();
    } else {
        const double value = build->get<double>();
        if (!std::isfinite(value) || std::fabs(value) >= 4.6e18) {
            throw invalid();
        }
        release.build = qint64(std::trunc(value));
    }
    return release;
}

void checkReleaseForInstall(const AppRelease& release, const QString& updateHost) {
    static const QRegularExpression digest(u"\\A[a-fA-F0-9]{64}\\z"_s);
    const QUrl url(release.url, QUrl::StrictMode);
    const bool safe = url.isValid() && url.scheme() == u"https"_s && !updateHost.isEmpty() &&
                      url.host() == updateHost.toLower() && url.userInfo().isEmpty() &&
                      !url.hasQuery() && !url.hasFragment() &&
                      digest.match(release.sha256).hasMatch();
    if (!safe) {
        throw FormatError(u"更新清单未通过安全检查"_s);
    }
}

} // namespace lumo
