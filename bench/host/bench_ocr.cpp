// Text recognition: time and character accuracy on rendered screen lines (12-20 px, Chinese and
// English) and on a 1920 × 1080 screenshot full of text.
//   build/default/bench/host/bench_ocr

#include "host/platform/ocr_engine.h"
#include "tests/support/test_images.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QStringList kLines{
    u"剪贴板历史会保存你复制过的文字、链接和图片"_s,
    u"Copy any entry back to the clipboard with one click"_s,
    u"按住 Ctrl 键可以查看常用快捷键"_s,
    u"Screenshots with text recognition and translation"_s,
    u"备份文件可以合并导入到另一台电脑"_s,
    u"The quick bar lists recent entries at the bottom 2026"_s,
};

// A screen of text: a title bar, a side panel and paragraphs of mixed lines at 14 and 16 px.
QImage renderScreen(QString* truth) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(0xFF, 0xFF, 0xFF));
    QPainter p(&image);
    p.fillRect(0, 0, 1920, 40, QColor(0xE8, 0xEA, 0xF0));
    p.fillRect(0, 40, 260, 1040, QColor(0xF3, 0xF4, 0xF8));
    QFont font(u"Noto Sans CJK SC"_s);
    p.setPen(QColor(0x20, 0x24, 0x30));
    int y = 80;
    int i = 0;
    while (y < 1040) {
        const int pixels = i % 3 == 0 ? 16 : 14;
        font.setPixelSize(pixels);
        p.setFont(font);
        const QString line = kLines[i % kLines.size()] + u" "_s + kLines[(i + 3) % kLines.size()];
        p.drawText(300, y, line);
        truth->append(line + u'\n');
        y += pixels * 2;
        ++i;
    }
    return image;
}

QString compact(const QString& text) {
    static const QRegularExpression space(u"\\s+"_s);
    return QString(text).remove(space);
}

// 1 - edit distance / reference length, on the text without white space.
double accuracy(const QString& reference, const QString& recognised) {
    const QString a = compact(reference);
    const QString b = compact(recognised);
    std::vector<int> row(size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min(
                {up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return a.isEmpty() ? 1.0 : std::max(0.0, 1.0 - double(row[size_t(b.size())]) / a.size());
}

std::unique_ptr<lumo::platform::OcrEngine> g_engine;

void BM_FirstRecognition(benchmark::State& state) {
    // Loading the plug-in and initialising one engine, then one line.
    for (auto _ : state) {
        lumo::platform::OcrEngine engine(QString::fromUtf8(LUMO_OCR_PLUGIN));
        QString reason;
        QElapsedTimer timer;
        timer.start();
        const auto text = engine.recognize(
            lumo::test::pngBytes(lumo::test::renderTextLine(kLines[0], 16)), &reason);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["accuracy"] = text ? accuracy(kLines[0], *text) : 0.0;
    }
}
BENCHMARK(BM_FirstRecognition)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScreenLine(benchmark::State& state) {
    const int pixels = int(state.range(0));
    std::vector<QByteArray> images;
    for (const QString& line : kLines) {
        images.push_back(lumo::test::pngBytes(lumo::test::renderTextLine(line, pixels)));
    }
    double sum = 0;
    int count = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < images.size(); ++i) {
            QString reason;
            const auto text = g_engine->recognize(images[i], &reason);
            sum += text ? accuracy(kLines[qsizetype(i)], *text) : 0.0;
            ++count;
        }
    }
    state.counters["accuracy"] = sum / count;
    state.counters["s_per_line"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScreenLine)
    ->Arg(12)
    ->Arg(14)
    ->Arg(16)
    ->Arg(18)
    ->Arg(20)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_Screenshot1080p(benchmark::State& state) {
    QString truth;
    const QByteArray image = lumo::test::pngBytes(renderScreen(&truth));
    for (auto _ : state) {
        QString reason;
        const auto text = g_engine->recognize(image, &reason);
        state.counters["accuracy"] = text ? accuracy(truth, *text) : 0.0;
    }
}
BENCHMARK(BM_Screenshot1080p)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    g_engine = std::make_unique<lumo::platform::OcrEngine>(QString::fromUtf8(LUMO_OCR_PLUGIN));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_engine.reset();
    return 0;
}
