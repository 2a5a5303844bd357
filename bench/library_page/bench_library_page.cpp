// The library page on the GUI thread:
//  - BM_UnchangedRefresh: a refresh with 500 clips whose list did not change (the once-a-second
//    case). Reported: the GUI thread's CPU time per refresh ("gui_cpu_ms"); the wall time also
//    includes the store's worker.
//  - BM_TypeCharacter: at 10,000 clips, one more character typed into the search field until the
//    grid has the new list and has painted it (wall time; "to_list_ms" until the page has the new
//    list, "paint_ms" the grid's repaint).
//  - BM_ScrollFrame: the 500-card grid scrolled by one wheel step and repainted.
//  - BM_FlingImages: 2,000 image clips in the store (the grid lists the newest 500), flung down
//    and up the grid twice at 240 pixels per 16 ms frame while thumbnails are made. Reported:
//    the longest GUI-thread frame ("max_frame_ms", each frame being the scroll, the events it
//    caused and the repaint; "max_frame_cpu_ms" the GUI thread's CPU time in it, which other
//    load on the machine does not stretch), frames over 33 ms, and the process's PSS before, after
//    the first trip down and up (the thumbnail cache full), and at the end.
// Real widgets in the light theme over a real database file; each operation timed once per
// repetition, median and p95 reported. Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "app/core/async.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/library/clip_list.h"
#include "app/library/ui/clip_grid_view.h"
#include "app/library/ui/clip_list_model.h"
#include "app/library/ui/clipboard_page.h"
#include "app/library/ui/library_page.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/session/main_session.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_backdrop.h"
#include "app/theme/ui/glass_theme.h"
#include "bench/support/proc_memory.h"
#include "bench/support/repetitions.h"
#include "channel/desktop_channel.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRepetitions = 30;

class QuietChannel : public lumo::DesktopChannel {
public:
    using DesktopChannel::DesktopChannel;
    void call(const QString&, const QVariant&, Responder respond) override {
        respond(lumo::ChannelReply::success());
    }
};

const char* const kWords[] = {"会议", "纪要",   "订单", "发货", "alpha", "beta",   "gamma", "delta",
                              "lumo", "剪贴板", "截图", "翻译", "notes", "report", "链接",  "图片"};

void insertClips(lumo::ClipStore& store, int count) {
    lumo::waitFor(store.exclusive([count](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, favorite, updated_at) "
                                     "VALUES (?, 'text', ?, 0, ?)");
        for (int i = 0; i < count; ++i) {
            QByteArray text = "记录 " + QByteArray::number(i);
            for (int w = 0; w < 12; ++w) {
                text += ' ';
                text += kWords[(i * 7 + w * 13 + i / 5) % std::size(kWords)];
            }
            insert.bind(1, lumo::ClipStore::fingerprint(u"text"_s, text).toStdString());
            insert.bind(2, text.toStdString());
            insert.bind(3, static_cast<int64_t>(1'700'000'000'000 + i));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }));
}

// count image clips with distinct ids; 16 different 800 × 600 pictures among them.
void insertImages(lumo::ClipStore& store, int count) {
    std::vector<QByteArray> pictures;
    for (int p = 0; p < 16; ++p) {
        QImage image(800, 600, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                line[x] = qRgb((x + p * 16) % 256, (y + p * 8) % 256, (x ^ y) % 256);
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures.push_back(bytes);
    }
    lumo::waitFor(store.exclusive([count, pictures](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, image, favorite, "
                                     "updated_at) VALUES (?, 'image', '图片', ?, 0, ?)");
        for (int i = 0; i < count; ++i) {
            const QByteArray& bytes = pictures[i % pictures.size()];
            insert.bind(
                1, lumo::ClipStore::fingerprint(u"image"_s, QByteArray::number(i)).toStdString());
            insert.bind(2, bytes.constData(), int(bytes.size()));
            insert.bind(3, static_cast<int64_t>(1'700'000'000'000 + i));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }));
}

double threadCpuMillis() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Page {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    QuietChannel channel;
    std::unique_ptr<lumo::DesktopController> desktop;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<lumo::MainSession> session;
    lumo::LibraryPage* page = nullptr;

    explicit Page(int count, bool images = false) {
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        if (images) {
            insertImages(*store, count);
        } else {
            insertClips(*store, count);
        }
        lumo::waitFor(store->setPaused(true)); // the bench measures the page, not capture
        window = std::make_unique<QWidget>();
        desktop = std::make_unique<lumo::DesktopController>(
            *store, channel, std::make_unique<lumo::WidgetWindowService>(window.get()), nullptr);
        lumo::GlassTheme::light().apply(window.get());
        session = std::make_unique<lumo::MainSession>(*store, lumo::StorageLocation(dir.path()),
                                                      *desktop, false);
        // The quick bar's child is the real program, as in use (left to itself, the session would
        // start this benchmark again as its child).
        session->quickBar().setExecutable(QStringLiteral(LUMO_EXECUTABLE));
        page = new lumo::LibraryPage(*session);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new lumo::GlassBackdrop(page));
        window->resize(1100, 720);
        window->show();
        session->start();
        (void)QTest::qWaitForWindowExposed(window.get());
        (void)QTest::qWaitFor([this] { return session->started() && session->desktopReady(); });
        page->selectSection(u"clipboard"_s);
        (void)QTest::qWaitFor([this, count] {
            return page->clipboardPage()->model()->rowCount() == std::min(count, 500);
        });
        QTest::qWait(50);
    }
    ~Page() {
        delete page;
        session.reset();
        desktop.reset();
        window.reset();
        lumo::waitFor(store->close());
    }
};

void BM_UnchangedRefresh(benchmark::State& state) {
    static std::unique_ptr<Page> shared;
    if (!shared) {
        shared = std::make_unique<Page>(500);
    }
    Page& fixture = *shared;
    QSignalSpy resets(fixture.page->clipboardPage()->model(), &QAbstractItemModel::modelReset);
    std::vector<double> cpu;
    for (auto _ : state) {
        const double startCpu = threadCpuMillis();
        const auto start = std::chrono::steady_clock::now();
        lumo::waitFor(fixture.page->refresh());
        const auto end = std::chrono::steady_clock::now();
        cpu.push_back(threadCpuMillis() - startCpu);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["gui_cpu_ms"] = cpu.empty() ? 0 : cpu.back();
    state.counters["gui_cpu_p95_ms"] = cpu.empty() ? 0 : lumo::bench::p95(cpu);
    state.counters["model_resets"] = resets.count();
}

void BM_TypeCharacter(benchmark::State& state) {
    static std::unique_ptr<Page> fixture;
    if (!fixture) {
        fixture = std::make_unique<Page>(10'000);
    }
    lumo::ClipboardPage* clipboard = fixture->page->clipboardPage();
    QLineEdit* search = clipboard->searchField();
    QSignalSpy changed(fixture->page, &lumo::LibraryPage::clipsChanged);
    for (auto _ : state) {
        // Untimed: back to "lumo"; timed: typing " b" (the space and the character come as one
        // edit).
        search->setText(u"lumo"_s);
        (void)QTest::qWaitFor(
            [&] { return fixture->page->list().query() == u"lumo"_s && !changed.isEmpty(); }, 2000);
        QTest::qWait(5);
        changed.clear();
        const auto start = std::chrono::steady_clock::now();
        search->insert(u" b"_s);
        (void)QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000);
        const auto listed = std::chrono::steady_clock::now();
        clipboard->grid()->viewport()->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["to_list_ms"] =
            std::chrono::duration<double, std::milli>(listed - start).count();
        state.counters["paint_ms"] =
            std::chrono::duration<double, std::milli>(end - listed).count();
        state.counters["rows"] = clipboard->model()->rowCount();
        changed.clear();
    }
}

// Scrolling the 500-card grid: one step of the wheel and the repaint of the viewport.
void BM_ScrollFrame(benchmark::State& state) {
    static std::unique_ptr<Page> fixture;
    if (!fixture) {
        fixture = std::make_unique<Page>(500);
    }
    auto* grid = fixture->page->clipboardPage()->grid();
    auto* bar = grid->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + 120 > bar->maximum() ? 0 : bar->value() + 120;
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(next);
        grid->viewport()->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// A fling through the image cards: every frame scrolls 240 pixels; between frames the event
// loop runs until the next 16 ms tick, as it would while the user's fling goes on.
void BM_FlingImages(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    using Millis = std::chrono::duration<double, std::milli>;
    Page fixture(2000, true);
    auto* grid = fixture.page->clipboardPage()->grid();
    auto* bar = grid->verticalScrollBar();
    // The first screen's pictures, then the figure before.
    QTest::qWait(1500);
    const double before = lumo::bench::proc::mebibytes(lumo::bench::proc::pssKiB());
    double longest = 0;
    double longestCpu = 0;
    int slow = 0;
    int frames = 0;
    double afterFirstPass = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Clock::duration paused{};
        for (int pass = 0; pass < 4; ++pass) {
            const bool down = pass % 2 == 0;
            bool atEnd = false;
            while (!atEnd) {
                const auto tick = Clock::now();
                const double tickCpu = threadCpuMillis();
                const int next = down ? std::min(bar->value() + 240, bar->maximum())
                                      : std::max(bar->value() - 240, 0);
                atEnd = next == (down ? bar->maximum() : 0);
                bar->setValue(next);
                QCoreApplication::processEvents();
                grid->viewport()->repaint();
                double frame = Millis(Clock::now() - tick).count();
                double frameCpu = threadCpuMillis() - tickCpu;
                // The rest of the tick: whatever arrives (pictures, repaints) is GUI work too.
                while (Clock::now() - tick < std::chrono::microseconds(16'667)) {
                    const auto slice = Clock::now();
                    const double sliceCpu = threadCpuMillis();
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                    const double busy = Millis(Clock::now() - slice).count();
                    frame = std::max(frame, busy);
                    frameCpu = std::max(frameCpu, threadCpuMillis() - sliceCpu);
                    if (busy < 0.1) {
                        QThread::usleep(500); // nothing to do: leave the cores to the decoder
                    }
                }
                longest = std::max(longest, frame);
                longestCpu = std::max(longestCpu, frameCpu);
                slow += frame > 33.0 ? 1 : 0;
                ++frames;
            }
            if (pass == 1) {
                // Down and up once, and the pictures asked for made: the cache is at its bound.
                const auto pause = Clock::now();
                QTest::qWait(2000);
                afterFirstPass = lumo::bench::proc::mebibytes(lumo::bench::proc::pssKiB());
                paused += Clock::now() - pause;
            }
        }
        state.SetIterationTime(
            std::chrono::duration<double>(Clock::now() - start - paused).count());
    }
    QTest::qWait(2000);
    const double after = lumo::bench::proc::mebibytes(lumo::bench::proc::pssKiB());
    state.counters["max_frame_ms"] = longest;
    state.counters["max_frame_cpu_ms"] = longestCpu;
    state.counters["frames_over_33ms"] = slow;
    state.counters["frames"] = frames;
    state.counters["rows"] = fixture.page->clipboardPage()->model()->rowCount();
    state.counters["pss_before_MiB"] = before;
    state.counters["pss_after_MiB"] = after;
    state.counters["pss_first_round_trip_MiB"] = afterFirstPass;
}
BENCHMARK(BM_FlingImages)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

LUMO_REPEATED_BENCHMARK(BM_UnchangedRefresh, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_TypeCharacter, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ScrollFrame, kRepetitions);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
