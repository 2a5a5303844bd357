// Feeds arbitrary bytes, as UTF-8 text, to DesktopPreferences::decode. Refusals are expected;
// crashes, sanitizer reports, and an accepted record that does not survive encode and decode
// are the findings.

#include "app/core/errors.h"
#include "app/desktop/desktop_preferences.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const lumo::DesktopPreferences preferences = lumo::DesktopPreferences::decode(text);
        preferences.validate();
        if (!(lumo::DesktopPreferences::decode(preferences.encode()) == preferences)) {
            std::abort();
        }
    } catch (const lumo::FormatError&) {
        // Refused text is the normal outcome.
    }
    return 0;
}
