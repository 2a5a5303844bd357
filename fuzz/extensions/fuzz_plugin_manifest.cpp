// Feeds arbitrary bytes, parsed as JSON, to PluginManifest::fromJson. Refusals are expected;
// crashes, sanitizer reports, and an accepted manifest that does not read back from its own
// JSON are the findings.

#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/extensions/plugin_manifest.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<lumo::Json> json = lumo::tryParseJson(bytes);
    if (!json) {
        return 0;
    }
    try {
        const lumo::PluginManifest manifest = lumo::PluginManifest::fromJson(*json);
        if (!(lumo::PluginManifest::fromJson(manifest.toJson()) == manifest)) {
            std::abort();
        }
    } catch (const lumo::FormatError&) {
        // A refused manifest is the normal outcome.
    }
    return 0;
}
