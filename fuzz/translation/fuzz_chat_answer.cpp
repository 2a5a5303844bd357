// Feeds arbitrary bytes, as the body of a chat-completion answer, through the reader, with a
// status taken from the first input byte. Refusals (FormatError) are expected; crashes, sanitizer
// reports, and an accepted answer with an empty or untrimmed translation are the findings.

#include "app/core/errors.h"
#include "app/translation/chat_completion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Mostly 200, sometimes another status.
    const int status = data[0] < 200 ? 200 : 100 + data[0];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        const lumo::TranslationResult result = lumo::readChatAnswer(status, body);
        if (status < 200 || status > 299 || result.translation.isEmpty() ||
            result.translation != result.translation.trimmed()) {
            std::abort();
        }
    } catch (const lumo::FormatError&) {
        // A refused answer is the normal outcome.
    }
    return 0;
}
