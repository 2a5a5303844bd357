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
    // A text as UTF-8 bytes, taken as QString::fromUtf8 would read them: well-formed bytes are
    // kept as they are, anything else is read as QString::fromUtf8 and encoded again (each
    // malformed sequence becomes U+FFFD), so that a text gives the same row and fingerprint
    // whether it arrived as characters or as bytes.
    static ClipContent ofUtf8(QByteArray utf8);
};

} // namespace lumo
