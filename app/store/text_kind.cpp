#include "app/store/text_kind.h"

#include <QByteArray>
#include <QList>
#include <QString>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isValidScheme(QByteArrayView scheme) {
    if (scheme.isEmpty() || !isAsciiLetter(scheme.front())) {
        return false;
    }
    for (char c : scheme) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// authority = [ userinfo "@" ] host [ ":" port ], host possibly an IP literal in brackets.
bool isValidAuthority(QByteArrayView authority) {
    const qsizetype at = authority.lastIndexOf('@');
    QByteArrayView hostPort = at < 0 ? authority : authority.sliced(at + 1);
    QByteArrayView rest;
    if (hostPort.startsWith('[')) {
        const qsizetype close = hostPort.indexOf(']');
        if (close < 0) {
            return false;
        }
        rest = hostPort.sliced(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) {
            return false;
        }
    } else {
        const qsizetype colon = hostPort.indexOf(':');
        rest = colon < 0 ? QByteArrayView() : hostPort.sliced(colon);
    }
    if (rest.isEmpty()) {
        return true;
    }
    for (char c : rest.sliced(1)) {
        if (!isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isToken(QByteArrayView part) {
    if (part.isEmpty()) {
        return false;
    }
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?=").contains(c)) {
            return false;
        }
    }
    return true;
}

bool isBase64(QByteArrayView data) {
    if (data.size() % 4 != 0) {
        return false;
    }
    qsizetype padding = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0 || !(isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '/')) {
            return false;
        }
    }
    return padding <= 2;
}

// data:[<type>/<subtype>][;name=value]*[;base64],<data>
bool isValidDataUri(QByteArrayView afterScheme) {
    const qsizetype comma = afterScheme.indexOf(',');
    if (comma < 0) {
        return false;
    }
    const QByteArrayView header = afterScheme.first(comma);
    const QByteArrayView data = afterScheme.sliced(comma + 1);
    bool base64 = false;
    qsizetype start = 0;
    for (bool first = true; start <= header.size(); first = false) {
        qsizetype end = header.indexOf(';', start);
        const bool last = end < 0;
        end = last ? header.size() : end;
        const QByteArrayView part = header.sliced(start, end - start);
        start = end + 1;
        if (first) {
            if (part.isEmpty()) {
                continue;
            }
            const qsizetype slash = part.indexOf('/');
            if (slash < 0 || !isToken(part.first(slash)) || !isToken(part.sliced(slash + 1))) {
                return false;
            }
            continue;
        }
        // Compared as text, with the same case folding as everywhere else in the program.
        if (last && QString::fromUtf8(part).compare(u"base64", Qt::CaseInsensitive) == 0) {
            base64 = true;
            continue;
        }
        const qsizetype equals = part.indexOf('=');
        if (equals <= 0 || !isToken(part.first(equals))) {
            return false;
        }
    }
    return !base64 || isBase64(data);
}

} // namespace

QString textKind(QByteArrayView text) {
    static const QString kText = u"text"_s;
    static const QString kLink = u"link"_s;
    // The scheme ends at the first ":" that comes before any "/", "?" or "#".
    qsizetype colon = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            colon = i;
            break;
        }
        if (c == '/' || c == '?' || c == '#') {
            break;
        }
    }
    if (colon < 0) {
        return kText; // a relative reference: no scheme
    }
    const QByteArrayView scheme = text.first(colon);
    if (!isValidScheme(scheme)) {
        return kText;
    }
    const QByteArrayView rest = text.sliced(colon + 1);
    // A valid scheme is ASCII: comparing its bytes ignoring ASCII case is enough.
    if (scheme.size() == 4 && qstrnicmp(scheme.data(), "data", 4) == 0) {
        return isValidDataUri(rest) ? kLink : kText;
    }
    if (rest.startsWith("//")) {
        QByteArrayView authority = rest.sliced(2);
        for (qsizetype i = 0; i < authority.size(); ++i) {
            const char c = authority[i];
            if (c == '/' || c == '?' || c == '#') {
                authority = authority.first(i);
                break;
            }
        }
        if (!isValidAuthority(authority)) {
            return kText;
        }
    }
    return kLink;
}

} // namespace lumo
