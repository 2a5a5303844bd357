// The settings screens over 100,000 clips in a real database file:
//  - BM_OpenSettings: the "文件存储" category built, shown and painted (the storage usage is read
//    in the background and arrives later).
//  - BM_CleanupPreview: the cleanup page's reload (usage and the preview of "全部记录").
//  - BM_Clear100k: clearing all 100,000 clips through the confirmed preview, with a 5 ms timer
//    on the GUI thread; "max_stall_ms" is the longest gap between its ticks (the event loop's
//    longest stall while the clear ran).
//  - BM_ExportBackup / BM_ImportBackup: the backup of 100,000 clips built, and merged into an
//    empty database; "peak_rss_mb" is the process's peak resident size after the run.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "app/core/async.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/extension_controller.h"
#include "app/settings/ui/settings_page.h"
#include "app/store/backup.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_theme.h"
#include "bench/support/proc_memory.h"
#include "channel/desktop_channel.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kClips = 100'000;

class QuietChannel : public lumo::DesktopChannel {
public:
    using DesktopChannel::DesktopChannel;
    void call(const QString&, const QVariant&, Responder respond) override {
        respond(lumo::ChannelReply::success());
    }
};

void fill(lumo::ClipStore& store) {
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 200LL * 86'400'000;
    lumo::waitFor(store.exclusive([start](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, updated_at) "
                                     "VALUES (?, 'text', ?, ?)");
        for (int i = 0; i < kClips; ++i) {
            const std::string text = "记录 " + std::to_string(i) + " 会议纪要与链接草稿";
            insert.bind(1, lumo::ClipStore::fingerprint(u"text"_s, QByteArray::fromStdString(text))
                               .toStdString());
            insert.bind(2, text);
            insert.bind(3, static_cast<int64_t>(start + i * 100));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }));
}

struct Database {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    Database() {
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        fill(*store);
    }
    ~Database() { lumo::waitFor(store->close()); }
};

// Made on first use and closed before the application object goes.
std::unique_ptr<Database>& sharedDatabase() {
    static std::unique_ptr<Database> database;
    return database;
}

Database& shared() {
    if (!sharedDatabase()) {
        sharedDatabase() = std::make_unique<Database>();
    }
    return *sharedDatabase();
}

void BM_OpenSettings(benchmark::State& state) {
    Database& db = shared();
    QuietChannel channel;
    QWidget window;
    lumo::GlassTheme::light().apply(&window);
    lumo::DesktopController desktop(*db.store, channel,
                                    std::make_unique<lumo::WidgetWindowService>(&window), nullptr);
    lumo::ExtensionController extensions(*db.store);
    lumo::waitFor(extensions.initialize());
    auto* layout = new QVBoxLayout(&window);
    window.resize(1100, 720);
    window.show();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        lumo::SettingsPage::Inputs inputs;
        inputs.store = db.store.get();
        inputs.desktop = &desktop;
        inputs.extensions = &extensions;
        auto* page = new lumo::SettingsPage(inputs);
        page->selectCategory(u"storage"_s);
        layout->addWidget(page);
        page->show();
        QCoreApplication::sendPostedEvents();
        window.repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        (void)QTest::qWaitFor([page] { return page->loaded(); }, 20000);
        delete page;
    }
}

void BM_CleanupPreview(benchmark::State& state) {
    Database& db = shared();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        lumo::waitFor(db.store->usage());
        const lumo::ClearPreview preview = lumo::waitFor(db.store->previewClear(0, false));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["candidates"] = double(preview.count());
    }
}

void BM_Clear100k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Database db;
        const lumo::ClearPreview preview = lumo::waitFor(db.store->previewClear(0, false));
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticker.start();
        const lumo::ClearResult result = lumo::waitFor(db.store->clearPreview(preview));
        ticker.stop();
        longest = std::max(longest, sinceTick.elapsed());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["cleared"] = double(result.count);
        state.counters["max_stall_ms"] = double(longest);
    }
}

QByteArray& exported() {
    static QByteArray bytes;
    return bytes;
}

void BM_ExportBackup(benchmark::State& state) {
    Database& db = shared();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        exported() = lumo::waitFor(lumo::exportBackup(*db.store));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["backup_mb"] = double(exported().size()) / (1024 * 1024);
    state.counters["peak_rss_mb"] = lumo::bench::proc::mebibytes(lumo::bench::proc::peakRssKiB());
}

void BM_ImportBackup(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const int merged = lumo::waitFor(lumo::importBackup(*store, exported()));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["merged"] = merged;
        lumo::waitFor(store->close());
    }
    state.counters["peak_rss_mb"] = lumo::bench::proc::mebibytes(lumo::bench::proc::peakRssKiB());
}

BENCHMARK(BM_OpenSettings)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanupPreview)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear100k)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBackup)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBackup)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedDatabase().reset();
    return 0;
}
