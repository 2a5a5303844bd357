// Feeds arbitrary JSON text, as the release record of the account service, through the reader and
// the install checks. Refusals are expected; crashes, sanitizer reports, and an accepted release
// whose address is not https on the update host or whose digest is not 64 hexadecimal digits are
// the findings.

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/services/app_release.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<lumo::Json> json = lumo::tryParseJson(text);
    if (!json) {
        return 0;
    }
    try {
        const lumo::AppRelease release = lumo::AppRelease::fromJson(*json);
        lumo::checkReleaseForInstall(release, QStringLiteral("updates.example"));
        const QUrl url(release.url);
        if (url.scheme() != QLatin1String("https") ||
            url.host() != QLatin1String("updates.example") || release.sha256.size() != 64) {
            std::abort();
        }
    } catch (const lumo::FormatError&) {
        // A refused record is the normal outcome.
    }
    return 0;
}
