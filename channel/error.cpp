#include "channel/error.h"

namespace lumo {

Error::Error(QString message)
    : std::runtime_error(message.toStdString())
    , m_message(std::move(message)) {}

} // namespace lumo
