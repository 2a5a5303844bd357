#include "app/library/clipboard_reader.h"

#include "app/core/errors.h"
#include "app/store/clip.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoroFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

const QString kPngFormat = u"image/png"_s;

bool looksLikePng(const QByteArray& bytes) {
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    return bytes.startsWith(QByteArrayView(signature, 8));
}

// The first image format the owner offers that can be decoded here, in the owner's order.
QString decodableImageFormat(const QMimeData& mime) {
    const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    for (const QString& format : mime.formats()) {
        if (format.startsWith(u"image/"_s) && decodable.contains(format.toLatin1())) {
            return format;
        }
    }
    return {};
}

struct Encoded {
    QByteArray png;
    bool ok = false;
};

Encoded encodeOffThread(const QByteArray& raw, const QImage& decoded) {
    const QImage image = decoded.isNull() ? QImage::fromData(raw) : decoded;
    if (image.isNull()) {
        return {};
    }
    QByteArray png = ClipboardReader::encodePng(image);
    return {png, !png.isEmpty()};
}

Task<std::optional<QByteArray>> fetchOverChannel(QPointer<DesktopChannel> channel,
                                                 qsizetype maxBytes) {
    if (!channel) {
        co_return std::nullopt;
    }
    try {
        auto fetching = channel->invoke(channel::method::kClipboardText,
                                        int(std::min<qsizetype>(maxBytes + 1, INT_MAX)));
        const QVariant bytes = co_await fetching;
        if (bytes.typeId() == QMetaType::QByteArray) {
            co_return bytes.toByteArray();
        }
    } catch (const Error&) {
        // An older host or another platform: the toolkit reads the text.
    }
    co_return std::nullopt;
}

} // namespace

ClipboardReader::TextFetcher ClipboardReader::hostTextFetcher(DesktopChannel& channel,
                                                              qsizetype maxBytes) {
    return [channel = QPointer<DesktopChannel>(&channel), maxBytes] {
        return fetchOverChannel(channel, maxBytes);
    };
}

ClipboardReader::ClipboardReader(QClipboard* clipboard, TextFetcher fetchText)
    : m_clipboard(clipboard)
    , m_fetchText(std::move(fetchText)) {}

Task<ClipboardContent> ClipboardReader::read() {
    ClipboardContent content;
    const QMimeData* mime = m_clipboard->mimeData(QClipboard::Clipboard);
    if (mime == nullptr) {
        co_return content;
    }
    if (mime->hasFormat(QString::fromLatin1(kSecretHintFormat)) &&
        mime->data(QString::fromLatin1(kSecretHintFormat)).trimmed() == kSecretHintValue) {
        content.secret = true;
        co_return content;
    }

    if (mime->hasFormat(kPngFormat)) {
        QByteArray png = mime->data(kPngFormat);
        if (looksLikePng(png)) {
            content.image = std::move(png);
            co_return content;
        }
    }
    QByteArray raw;
    QImage decoded;
    if (const QString format = decodableImageFormat(*mime); !format.isEmpty()) {
        raw = mime->data(format);
    }
    if (raw.isEmpty() && mime->hasImage()) {
        // Our own process, or an owner that only offers the toolkit's image type.
        decoded = qvariant_cast<QImage>(mime->imageData());
    }
    if (!raw.isEmpty() || !decoded.isNull()) {
        // The mime data belongs to the clipboard and may change at the next event: hand the
        // worker copies only.
        auto encoding = QtConcurrent::run(&encodeOffThread, raw, decoded);
        const Encoded encoded = co_await encoding;
        if (!encoded.ok) {
            throw FormatError(u"剪贴板中的图片无法读取"_s);
        }
        content.image = encoded.png;
        co_return content;
    }

    if (!mime->hasText()) {
        co_return content;
    }
    if (m_fetchText) {
        auto fetching = m_fetchText();
        std::optional<QByteArray> bytes = co_await fetching;
        if (bytes) {
            // As the toolkit reads a text: one trailing NUL is the owner's terminator.
            if (bytes->endsWith('\0')) {
                bytes->chop(1);
            }
            content.textBytes = std::move(bytes);
            co_return content;
        }
        // The clipboard may have changed meanwhile; its mime data is asked for again.
        mime = m_clipboard->mimeData(QClipboard::Clipboard);
        if (mime == nullptr || !mime->hasText()) {
            co_return content;
        }
    }
    content.text = mime->text();
    co_return content;
}

void ClipboardReader::write(const Clip& clip) {
    auto mime = std::make_unique<QMimeData>();
    if (clip.kind == u"image"_s) {
        if (!clip.image || clip.image->isEmpty()) {
            // A list result carries no bytes; writing its text "图片" would be wrong content.
            throw StateError(u"image clip without its bytes"_s);
        }
        mime->setData(kPngFormat, *clip.image);
    } else {
        mime->setText(clip.text);
    }
    m_clipboard->setMimeData(mime.release(), QClipboard::Clipboard);
}

QByteArray ClipboardReader::encodePng(const QImage& image) {
    // One pixel format and one compression level for every image, so that the same pixels
    // always give the same bytes. Level 1 keeps a 4K screenshot well under a second.
    const QImage normalized = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                            : QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(80);
    if (!writer.write(normalized)) {
        return {};
    }
    return bytes;
}

} // namespace lumo
