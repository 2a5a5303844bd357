#pragma once
// How the account service's answers are read: {"data": ...} on success, {"error": {"code",
// "message"}} otherwise. A pure function, so that tests and fuzz targets reach it.

#include "app/core/json.h"

#include <QByteArray>

namespace lumo {

inline constexpr qint64 kAccountMaxAnswerBytes = 4'194'304;

// The "data" of a successful answer. Fails with AccountApiException for any other status,
// FormatError for a body over the cap or a success without "data", and a plain Error for a
// success whose body is not a JSON object.
Json readAccountEnvelope(int status, const QByteArray& body, bool bodyTooLarge = false);

} // namespace lumo
