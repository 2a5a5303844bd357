#pragma once

#include <QByteArrayView>
#include <QString>

namespace lumo {

// "link" when text parses as a URI reference that has a scheme, otherwise "text". The parse is
// lenient about characters that would need percent-encoding, but a bad scheme, a malformed
// authority (non-numeric port, unclosed IPv6 bracket) or a malformed "data:" URI makes it "text".
//
// text is UTF-8. Every character that decides the kind is ASCII, and every byte of any other
// character is 0x80 or above, so the bytes give the same kind as the characters would.
QString textKind(QByteArrayView text);

} // namespace lumo
