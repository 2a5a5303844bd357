#pragma once

#include <QString>

namespace lumo {

// A fresh idempotency key: a random version-4 UUID in lower case (36 characters), from the
// system's cryptographically secure source.
QString newTaskKey();

} // namespace lumo
