// Renders the application's SVG icon to a square PNG of the given size, for the icon theme's
// fixed-size folders, or to a Windows icon file holding every size the shell asks for:
//   render_icon <icon.svg> <size> <out.png>
//   render_icon <icon.svg> ico <out.ico>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <optional>

namespace {

QImage render(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::optional<QByteArray> png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes;
}

template <typename T> void append(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An ICO file whose images are PNG streams, which Windows reads since Vista: a header, one
// directory entry per image, then the images.
std::optional<QByteArray> icoFile(QSvgRenderer& renderer) {
    constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};
    constexpr int kCount = int(std::size(kSizes));
    QByteArray header;
    QByteArray images;
    append<quint16>(header, 0); // reserved
    append<quint16>(header, 1); // icon
    append<quint16>(header, kCount);
    quint32 offset = 6 + 16 * kCount;
    for (const int size : kSizes) {
        const auto bytes = png(render(renderer, size));
        if (!bytes) {
            return std::nullopt;
        }
        header.append(char(size == 256 ? 0 : size)); // 0 means 256
        header.append(char(size == 256 ? 0 : size));
        header.append(char(0));      // no palette
        header.append(char(0));      // reserved
        append<quint16>(header, 1);  // colour planes
        append<quint16>(header, 32); // bits per pixel
        append<quint32>(header, quint32(bytes->size()));
        append<quint32>(header, offset);
        offset += quint32(bytes->size());
        images.append(*bytes);
    }
    return header + images;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: render_icon <icon.svg> <size>|ico <out>\n", stderr);
        return 2;
    }
    // A build step: no display is needed or touched.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[1]);
    const bool ico = QByteArray(argv[2]) == "ico";
    bool sizeOk = false;
    const int size = QByteArray(argv[2]).toInt(&sizeOk);
    const QString target = QString::fromLocal8Bit(argv[3]);
    if (!ico && (!sizeOk || size < 8 || size > 1024)) {
        std::fprintf(stderr, "render_icon: bad size %s\n", argv[2]);
        return 2;
    }
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto bytes = ico ? icoFile(renderer) : png(render(renderer, size));
    QFile file(target);
    if (!bytes || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(*bytes) != bytes->size() || !file.flush()) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
