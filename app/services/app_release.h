#pragma once

#include "app/core/json.h"

#include <QString>

namespace lumo {

// This program's own version and build number, as the build defines them.
inline constexpr char16_t kAppVersion[] = u"" LUMO_APP_VERSION;
inline constexpr qint64 kAppBuild = LUMO_APP_BUILD;
// "0.9.9+25", as reports and the settings page show it.
QString appVersionText();

// A release as the account service describes it.
struct AppRelease {
    QString version;
    QString url;    // where the package is downloaded
    QString sha256; // the package's digest, hexadecimal
    QString notes;
    qint64 build = 0;

    // FormatError "更新信息格式不兼容" when a field is missing or of another type.
    static AppRelease fromJson(const Json& data);

    bool isNewer() const { return build > kAppBuild; }
};

// FormatError "更新清单未通过安全检查" unless the release may be downloaded: an https address on
// exactly updateHost, without user information, query or fragment, and a 64-digit hexadecimal
// digest.
void checkReleaseForInstall(const AppRelease& release, const QString& updateHost);

} // namespace lumo
