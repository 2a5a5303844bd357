#pragma once

#include "app/core/errors.h"

namespace lumo {

// The account service refused a request: its message is shown unchanged, the status and the
// service's error code let callers react ("QUOTA_EXHAUSTED", 401, ...).
class AccountApiException : public FormatError {
public:
    AccountApiException(int status, QString code, QString message)
        : FormatError(std::move(message))
        , m_status(status)
        , m_code(std::move(code)) {}

    int status() const { return m_status; }
    const QString& code() const { return m_code; }

private:
    int m_status;
    QString m_code;
};

} // namespace lumo
