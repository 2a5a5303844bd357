#pragma once

#include "app/core/async.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QClipboard;
class QImage;

namespace lumo {

struct Clip;

// What one read of the system clipboard found.
struct ClipboardContent {
    // The clipboard's image as PNG bytes. Read first; when it is set, text is not read.
    std::optional<QByteArray> image;
    // The clipboard's plain text, read only when there is no image.
    std::optional<QString> text;
    // The owner marked the content as a password manager's secret; nothing else was read.
    bool secret = false;
};

// Reads and writes the system clipboard (QClipboard::Clipboard, never the selection).
//
// Images: when the owner offers "image/png", exactly those bytes are the image, so the same
// clipboard image always gives the same bytes and nothing is decoded. Any other image is fetched
// in the owner's own format and converted to PNG with fixed settings on a pool thread. Fetching
// the owner's bytes is done by the toolkit on the calling (GUI) thread.
class ClipboardReader {
public:
    // Format (X11 target) with which password managers mark a secret, and the value that does.
    static constexpr char kSecretHintFormat[] = "x-kde-passwordManagerHint";
    static constexpr char kSecretHintValue[] = "secret";

    explicit ClipboardReader(QClipboard* clipboard);

    // Fails with a FormatError when the offered image cannot be decoded.
    Task<ClipboardContent> read();

    // Puts a clip on the clipboard: a text or link as plain text, an image as its stored bytes
    // under "image/png", so that reading it back gives the clip's fingerprint again. An image
    // clip without bytes (a list result) fails with a StateError and changes nothing.
    void write(const Clip& clip);

    // Encodes an image as PNG with fixed settings: the same pixels always give the same bytes.
    static QByteArray encodePng(const QImage& image);

private:
    QClipboard* m_clipboard;
};

} // namespace lumo
