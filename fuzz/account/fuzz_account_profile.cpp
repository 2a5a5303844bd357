// Feeds arbitrary JSON text, as the data of "/me", through AccountProfile and every accessor the
// screens use. Refusals are expected; crashes, sanitizer reports and negative remaining counts are
// the findings.

#include "app/account/account_profile.h"
#include "app/core/errors.h"
#include "app/core/json.h"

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
        const lumo::AccountProfile profile(*json);
        const QString shown = profile.id() + profile.email() + profile.name();
        (void)shown;
        (void)profile.features();
        (void)profile.feature();
        if (profile.remainingRequests() < 0 || profile.remainingTokens() < 0) {
            std::abort();
        }
    } catch (const lumo::FormatError&) {
        // A refused profile is the normal outcome.
    }
    return 0;
}
