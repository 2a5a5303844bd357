// Feeds arbitrary bytes, as the body of a Baidu Translate answer, through the reader. Refusals
// (FormatError) are expected; crashes, sanitizer reports, and an accepted answer with an empty or
// untrimmed translation or a token count are the findings.

#include "app/core/errors.h"
#include "app/translation/baidu_translation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const lumo::TranslationResult result = lumo::readBaiduAnswer(200, body);
        if (result.translation.isEmpty() || result.translation != result.translation.trimmed() ||
            result.totalTokens || result.truncated) {
            std::abort();
        }
    } catch (const lumo::FormatError&) {
        // A refused answer is the normal outcome.
    }
    return 0;
}
