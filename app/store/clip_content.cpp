#include "app/store/clip_content.h"

#include "app/store/clip_rows.h"
#include "app/store/text_kind.h"

#include <cstdint>
#include <cstring>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

// Well-formed UTF-8 as Unicode defines it (table 3-7): no overlong forms, no surrogates, nothing
// above U+10FFFF, no cut sequence.
bool isWellFormedUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (end - p >= 8) { // ASCII eight bytes at a time
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int continuations = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // overlong
            high = lead == 0xED ? 0x9F : 0xBF; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;  // overlong
            high = lead == 0xF4 ? 0x8F : 0xBF; // above U+10FFFF
        } else {
            return false;
        }
        if (end - p <= continuations || p[1] < low || p[1] > high) {
            return false;
        }
        for (int i = 2; i <= continuations; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
        }
        p += continuations + 1;
    }
    return true;
}

} // namespace

ClipContent ClipContent::of(std::optional<QByteArray> image, const std::optional<QString>& text) {
    ClipContent content;
    if (image) {
        content.kind = u"image"_s;
        content.id = rows::fingerprint(content.kind, *image);
        content.image = std::move(image);
        content.text = QString::fromUtf16(rows::kImageText).toUtf8();
        return content;
    }
    return ofUtf8(text.value_or(QString()).toUtf8());
}

ClipContent ClipContent::ofUtf8(QByteArray utf8) {
    // A byte order mark is left to QString::fromUtf8 as well, whatever it makes of it.
    if (utf8.startsWith("\xEF\xBB\xBF") || !isWellFormedUtf8(utf8)) {
        utf8 = QString::fromUtf8(utf8).toUtf8();
    }
    ClipContent content;
    content.kind = textKind(utf8);
    content.text = std::move(utf8);
    content.id = rows::fingerprint(content.kind, content.text);
    return content;
}

} // namespace lumo
