// Feeds arbitrary bytes to the pin window's request reader. Refusals (FormatError) are expected;
// crashes, sanitizer reports, sizes outside the initial limits, and an accepted request that does
// not survive writing and reading again are the findings.

#include "app/core/errors.h"
#include "app/quickbar/pin_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const lumo::PinRequest request = lumo::parsePinRequest(bytes);
        if (request.width < lumo::PinLimits::kMinWidth ||
            request.width > lumo::PinLimits::kInitialMaxWidth ||
            request.height < lumo::PinLimits::kMinHeight ||
            request.height > lumo::PinLimits::kInitialMaxHeight || request.image.isEmpty()) {
            std::abort();
        }
        const lumo::PinRequest again = lumo::parsePinRequest(lumo::pinRequestJson(request));
        if (again.image != request.image || again.x != request.x || again.y != request.y ||
            again.width != request.width || again.height != request.height) {
            std::abort();
        }
    } catch (const lumo::FormatError&) {
        // Refused text is the normal outcome.
    }
    return 0;
}
