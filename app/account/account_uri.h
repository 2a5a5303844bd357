#pragma once

#include <QString>
#include <QUrl>

namespace lumo {

// The account service's API base address for what the user or the build gave: an https address,
// or http to this computer, whose path is empty or "/api/v1". The result's path is "/api/v1".
// FormatError with the sentence for what is wrong otherwise.
QUrl accountUri(const QString& text);

// "localhost", "127.0.0.1" or "::1".
bool isAccountLoopbackHost(const QString& host);

} // namespace lumo
