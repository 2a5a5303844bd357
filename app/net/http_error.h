#pragma once

#include "app/core/errors.h"

namespace lumo {

// A request that ended without an HTTP answer. The kind lets each client choose its own sentence
// for the user; the message itself is a diagnostic for the log.
class HttpError : public Error {
public:
    enum class Kind {
        Socket,     // no connection: refused, reset, unreachable, connection time-out
        Tls,        // handshake or certificate failure
        Timeout,    // the whole request took longer than allowed
        Cancelled,  // the client was closed
        NotAllowed, // the host is outside what this process may reach
        Protocol,   // an answer that is not HTTP
    };

    HttpError(Kind kind, QString message)
        : Error(std::move(message))
        , m_kind(kind) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace lumo
