#include "app/store/text_kind.h"

#include <QByteArray>
#include <QList>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isValidScheme(QStringView scheme) {
    if (scheme.isEmpty() || !isAsciiLetter(scheme.front())) {
        return false;
    }
    for (QChar c : scheme) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.') {
            return false;
        }
    }
    return true;
}

// authority = [ userinfo "@" ] host [ ":" port ], host possibly an IP literal in brackets.
bool isValidAuthority(QStringView authority) {
    const qsizetype at = authority.lastIndexOf(u'@');
    QStringView hostPort = at < 0 ? authority : authority.mid(at + 1);
    QStringView rest;
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0) {
            return false;
        }
        rest = hostPort.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':')) {
            return false;
        }
    } else {
        const qsizetype colon = hostPort.indexOf(u':');
        rest = colon < 0 ? QStringView() : hostPort.mid(colon);
    }
    if (rest.isEmpty()) {
        return true;
    }
    for (QChar c : rest.mid(1)) {
        if (!isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isToken(QStringView part) {
    if (part.isEmpty()) {
        return false;
    }
    for (QChar c : part) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || u"()<>@,;:\\\"/[]?="_s.contains(c)) {
            return false;
        }
    }
    return true;
}

bool isBase64(QStringView data) {
    if (data.size() % 4 != 0) {
        return false;
    }
    qsizetype padding = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        if (c == u'=') {
            ++padding;
            continue;
        }
        if (padding > 0 || !(isAsciiLetter(c) || isAsciiDigit(c) || c == u'+' || c == u'/')) {
            return false;
        }
    }
    return padding <= 2;
}

// data:[<type>/<subtype>][;name=value]*[;base64],<data>
bool isValidDataUri(QStringView afterScheme) {
    const qsizetype comma = afterScheme.indexOf(u',');
    if (comma < 0) {
        return false;
    }
    const QStringView header = afterScheme.left(comma);
    const QStringView data = afterScheme.mid(comma + 1);
    const auto parts = header.split(u';');
    bool base64 = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (i == 0) {
            if (part.isEmpty()) {
                continue;
            }
            const qsizetype slash = part.indexOf(u'/');
            if (slash < 0 || !isToken(part.left(slash)) || !isToken(part.mid(slash + 1))) {
                return false;
            }
            continue;
        }
        if (i == parts.size() - 1 && part.compare(u"base64", Qt::CaseInsensitive) == 0) {
            base64 = true;
            continue;
        }
        const qsizetype equals = part.indexOf(u'=');
        if (equals <= 0 || !isToken(part.left(equals))) {
            return false;
        }
    }
    return !base64 || isBase64(data);
}

} // namespace

QString textKind(const QString& text) {
    static const QString kText = u"text"_s;
    static const QString kLink = u"link"_s;
    // The scheme ends at the first ":" that comes before any "/", "?" or "#".
    qsizetype colon = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':') {
            colon = i;
            break;
        }
        if (c == u'/' || c == u'?' || c == u'#') {
            break;
        }
    }
    if (colon < 0) {
        return kText; // a relative reference: no scheme
    }
    const QStringView scheme = QStringView(text).left(colon);
    if (!isValidScheme(scheme)) {
        return kText;
    }
    const QStringView rest = QStringView(text).mid(colon + 1);
    if (scheme.compare(u"data", Qt::CaseInsensitive) == 0) {
        return isValidDataUri(rest) ? kLink : kText;
    }
    if (rest.startsWith(u"//")) {
        QStringView authority = rest.mid(2);
        for (qsizetype i = 0; i < authority.size(); ++i) {
            const QChar c = authority[i];
            if (c == u'/' || c == u'?' || c == u'#') {
                authority = authority.left(i);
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
