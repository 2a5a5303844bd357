#include "host/platform/ocr_engine.h"

#include "host/platform/ocr/ocr_plugin.h"

#include <QLibrary>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace lumo::platform {
namespace {

constexpr char kLanguages[] = "chi_sim+eng";
// Tesseract reads text best at about 30-50 pixels high; screens show it at 12-20.
constexpr double kBestLineHeight = 36.0;
constexpr double kMaxScale = 4.0;
// Larger images are not scaled further: the time grows with the area.
constexpr double kMaxPixels = 4.0e6;

} // namespace

struct OcrEngine::Plugin {
    QString path;
    QMutex mutex;
    bool tried = false;
    QLibrary library;
    LumoOcrOpen open = nullptr;
    LumoOcrRecognize recognize = nullptr;
    LumoOcrFree free = nullptr;
    LumoOcrClose close = nullptr;
    std::vector<void*> idle; // initialised engines not in use

    bool load(QString* reason) {
        if (tried) {
            if (!open) {
                *reason = u"OCR plug-in unavailable"_s;
            }
            return open != nullptr;
        }
        tried = true;
        library.setFileName(path);
        if (!library.load()) {
            *reason = u"OCR plug-in unavailable: "_s + library.errorString();
            return false;
        }
        auto o = reinterpret_cast<LumoOcrOpen>(library.resolve(LUMO_OCR_OPEN));
        recognize = reinterpret_cast<LumoOcrRecognize>(library.resolve(LUMO_OCR_RECOGNIZE));
        free = reinterpret_cast<LumoOcrFree>(library.resolve(LUMO_OCR_FREE));
        close = reinterpret_cast<LumoOcrClose>(library.resolve(LUMO_OCR_CLOSE));
        if (!o || !recognize || !free || !close) {
            *reason = u"OCR plug-in incomplete"_s;
            return false;
        }
        open = o;
        return true;
    }
};

QString OcrEngine::failureMessage() {
    return u"无法识别截图文字，请检查 Tesseract 中英语言包（chi_sim、eng）"_s;
}

OcrEngine::OcrEngine(QString pluginPath)
    : m_plugin(std::make_unique<Plugin>()) {
    m_plugin->path = std::move(pluginPath);
}

OcrEngine::~OcrEngine() {
    for (void* engine : m_plugin->idle) {
        m_plugin->close(engine);
    }
}

bool OcrEngine::loaded() const {
    QMutexLocker lock(&m_plugin->mutex);
    return m_plugin->open != nullptr;
}

int OcrEngine::typicalLineHeight(const QImage& gray) {
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8) {
        return 0;
    }
    const int w = gray.width();
    const int h = gray.height();
    // The background is the most frequent shade; ink is what differs from it clearly.
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < h; ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            ++histogram[row[x]];
        }
    }
    const int background =
        int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y <= h; ++y) {
        bool ink = false;
        if (y < h) {
            const uchar* row = gray.constScanLine(y);
            int count = 0;
            for (int x = 0; x < w && !ink; ++x) {
                if (std::abs(int(row[x]) - background) > 64 && ++count >= 2) {
                    ink = true;
                }
            }
        }
        if (ink) {
            ++run;
        } else if (run > 0) {
            if (run >= 4) {
                runs.push_back(run);
            }
            run = 0;
        }
    }
    if (runs.empty()) {
        return 0;
    }
    std::nth_element(runs.begin(), runs.begin() + qsizetype(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

QImage OcrEngine::prepare(const QImage& image) {
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // Light text on a dark background reads better inverted.
    qint64 sum = 0;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            sum += row[x];
        }
    }
    if (gray.width() * qint64(gray.height()) > 0 &&
        sum / (gray.width() * qint64(gray.height())) < 110) {
        gray.invertPixels();
    }
    const int line = typicalLineHeight(gray);
    double scale = line > 0 ? kBestLineHeight / line : 1.0;
    scale = std::min(scale, kMaxScale);
    scale = std::min(scale,
                     std::sqrt(kMaxPixels / std::max(1.0, double(gray.width()) * gray.height())));
    if (scale > 1.05) {
        gray = gray.scaled(qRound(gray.width() * scale), qRound(gray.height() * scale),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return gray;
}

std::optional<QString> OcrEngine::recognize(const QByteArray& encoded, QString* reason) {
    const QImage decoded = QImage::fromData(encoded);
    if (decoded.isNull()) {
        *reason = u"undecodable image"_s;
        return std::nullopt;
    }
    void* engine = nullptr;
    {
        QMutexLocker lock(&m_plugin->mutex);
        if (!m_plugin->load(reason)) {
            return std::nullopt;
        }
        if (!m_plugin->idle.empty()) {
            engine = m_plugin->idle.back();
            m_plugin->idle.pop_back();
        }
    }
    if (!engine) {
        engine = m_plugin->open(kLanguages); // about 200 ms; outside the lock
        if (!engine) {
            *reason = u"Tesseract language data for chi_sim+eng unavailable"_s;
            return std::nullopt;
        }
    }
    const QImage gray = prepare(decoded);
    char* text = m_plugin->recognize(engine, gray.constBits(), gray.width(), gray.height(),
                                     int(gray.bytesPerLine()));
    {
        QMutexLocker lock(&m_plugin->mutex);
        m_plugin->idle.push_back(engine);
    }
    if (!text) {
        *reason = u"recognition failed"_s;
        return std::nullopt;
    }
    QString result = QString::fromUtf8(text);
    m_plugin->free(text);

    // The recogniser separates Chinese characters by spaces; the text had none.
    static const QRegularExpression cjkSpace(
        u"(?<=[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}\\x{3000}-\\x{303F}])"
        "[ \\t]+(?=[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}\\x{3000}-\\x{303F}])"_s);
    result.replace(cjkSpace, QString());
    QStringList lines;
    for (const QString& line : result.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            lines.append(line.trimmed());
        }
    }
    return lines.join(u'\n');
}

} // namespace lumo::platform
