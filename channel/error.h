#pragma once
// The base of every error Lumo raises, on both sides of the channel: one catch serves them all.

#include "channel/channel_export.h"

#include <QString>

#include <stdexcept>

namespace lumo {

class LUMO_CHANNEL_EXPORT Error : public std::runtime_error {
public:
    explicit Error(QString message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace lumo
