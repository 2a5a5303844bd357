#pragma once

#include "app/core/async.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QClipboard;
class QImage;

namespace lumo {

class DesktopChannel;
struct Clip;

// What one read of the system clipboard found.
struct ClipboardContent {
    // The clipboard's image as PNG bytes. Read first; when it is set, text is not read.
    std::optional<QByteArray> image;
    // The clipboard's plain text, read only when there is no image: as the owner's UTF-8 bytes
    // when the platform fetched them (textBytes), otherwise as the toolkit's characters (text).
    std::optional<QString> text;
    std::optional<QByteArray> textBytes;
    // The owner marked the content as a password manager's secret; nothing else was read.
    bool secret = false;
};

// Reads and writes the system clipboard (QClipboard::Clipboard, never the selection).
//
// Images: when the owner offers "image/png", exactly those bytes are the image, so the same
// clipboard image always gives the same bytes and nothing is decoded. Any other image is fetched
// in the owner's own format and converted to PNG with fixed settings on a pool thread. Fetching
// the owner's bytes is done by the toolkit on the calling (GUI) thread.
//
// Texts: with a fetcher, the owner's UTF-8 bytes are asked for first, without blocking and
// without converting them to characters and back; a 20 MB text costs a fraction of the toolkit's
// read. When the fetcher has nothing (no such platform, an owner without UTF-8, a failed
// transfer), the toolkit reads the text.
class ClipboardReader {
public:
    // The clipboard's text as its owner's UTF-8 bytes (with a trailing NUL as some owners send
    // it), or nothing.
    using TextFetcher = std::function<Task<std::optional<QByteArray>>()>;

    // Format (X11 target) with which password managers mark a secret, and the value that does.
    static constexpr char kSecretHintFormat[] = "x-kde-passwordManagerHint";
    static constexpr char kSecretHintValue[] = "secret";

    explicit ClipboardReader(QClipboard* clipboard, TextFetcher fetchText = {});

    // Fails with a FormatError when the offered image cannot be decoded.
    Task<ClipboardContent> read();

    // Puts a clip on the clipboard: a text or link as plain text, an image as its stored bytes
    // under "image/png", so that reading it back gives the clip's fingerprint again. An image
    // clip without bytes (a list result) fails with a StateError and changes nothing.
    void write(const Clip& clip);

    // A fetcher over the host's "clipboardText": at most maxBytes bytes of text, plus the
    // terminator some owners send. Nothing when the host has no such method, or the channel is
    // gone.
    static TextFetcher hostTextFetcher(DesktopChannel& channel, qsizetype maxBytes);

    // Encodes an image as PNG with fixed settings: the same pixels always give the same bytes.
    static QByteArray encodePng(const QImage& image);

private:
    QClipboard* m_clipboard;
    TextFetcher m_fetchText;
};

} // namespace lumo
