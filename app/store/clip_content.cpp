#include "app/store/clip_content.h"

#include "app/store/clip_rows.h"
#include "app/store/text_kind.h"

using namespace Qt::StringLiterals;

namespace lumo {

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
    if (utf8.startsWith("\xEF\xBB\xBF") || !QByteArrayView(utf8).isValidUtf8()) {
        utf8 = QString::fromUtf8(utf8).toUtf8();
    }
    ClipContent content;
    content.kind = textKind(utf8);
    content.text = std::move(utf8);
    content.id = rows::fingerprint(content.kind, content.text);
    return content;
}

} // namespace lumo
