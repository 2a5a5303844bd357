#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumo {

// What a save writes, worked out from an image or a text: the kind, the bytes the row stores and
// the fingerprint over them. For a large text this is most of the work of a save (encoding to
// UTF-8 and hashing), so capture makes it once, off the GUI thread, for both its comparison with
// the last fingerprint and the save.
struct ClipContent {
    QString kind;
    QString id;
    // The image's bytes, or nothing for a text.
    std::optional<QByteArray> image;
    // The text as UTF-8; "图片" for an image.
    QByteArray text;

    // image is preferred when given; no text counts as the empty text.
    static ClipContent of(std::optional<QByteArray> image, const std::optional<QString>& text);
    // A text whose UTF-8 encoding the caller already has (utf8 == text.toUtf8()).
    static ClipContent ofText(const QString& text, QByteArray utf8);
};

} // namespace lumo
