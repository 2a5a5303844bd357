#pragma once

#include <QString>

namespace lumo {

// "link" when text parses as a URI reference that has a scheme, otherwise "text". The parse is
// lenient about characters that would need percent-encoding, but a bad scheme, a malformed
// authority (non-numeric port, unclosed IPv6 bracket) or a malformed "data:" URI makes it "text".
QString textKind(const QString& text);

} // namespace lumo
