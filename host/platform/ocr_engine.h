#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace lumo::platform {

// Text recognition of encoded images (Chinese and English). On Linux a Tesseract plug-in, loaded
// when the first image is recognised, with initialised engines kept for reuse; on Windows the
// system's OCR engine of the user's profile languages (the plug-in path is not used there). Safe
// to use from several threads at once.
class OcrEngine {
public:
    explicit OcrEngine(QString pluginPath);
    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    // The recognised text, or nothing with an English reason (undecodable image, no plug-in,
    // no language data, recognition failure).
    std::optional<QString> recognize(const QByteArray& encoded, QString* reason);

    // What the user reads when recognition fails, naming what to install on this platform.
    static QString failureMessage();

    // The grayscale image handed to the recogniser: dark-on-light, scaled so that screen-size
    // text reaches the height the recogniser reads best.
    static QImage prepare(const QImage& image);
    // The height in pixels of the image's text lines (median), or 0 when none is found.
    static int typicalLineHeight(const QImage& gray);

    // True once the plug-in is loaded (it is not before the first recognition).
    bool loaded() const;

private:
    struct Plugin;
    std::unique_ptr<Plugin> m_plugin;
};

} // namespace lumo::platform
