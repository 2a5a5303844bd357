#include "app/library/clip_preview.h"

using namespace Qt::StringLiterals;

namespace lumo {

QString previewText(const QString& text) {
    if (text.size() <= kPreviewLength) {
        return text;
    }
    return text.left(kPreviewLength) + u"…"_s;
}

} // namespace lumo
