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
    const QString plain = text.value_or(QString());
    return ofText(plain, plain.toUtf8());
}

ClipContent ClipContent::ofText(const QString& text, QByteArray utf8) {
    ClipContent content;
    content.kind = textKind(text);
    content.text = std::move(utf8);
    content.id = rows::fingerprint(content.kind, content.text);
    return content;
}

} // namespace lumo
