// Feeds arbitrary bytes, as the body of an account service answer, through the envelope reader,
// with a status taken from the first input byte. Refusals (lumo::Error and its kinds) are
// expected; crashes, sanitizer reports, a refusal of a success or an accepted failure status are
// the findings.

#include "app/account/account_api_exception.h"
#include "app/account/account_envelope.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int status = data[0] < 128 ? 200 : 172 + data[0]; // 300–427 otherwise
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        lumo::readAccountEnvelope(status, body);
        if (status != 200) {
            std::abort();
        }
    } catch (const lumo::AccountApiException& error) {
        if (status == 200 || error.status() != status || error.code().isEmpty() ||
            error.message().isEmpty()) {
            std::abort();
        }
    } catch (const lumo::Error&) {
        if (status != 200) {
            std::abort();
        }
    }
    return 0;
}
