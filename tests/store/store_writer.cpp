// Helper process for the multi-process store tests.
//   store_writer write <database> <milliseconds> <tag>
//     saves, lists and touches clips for the given time; prints "saved <n>" and exits 0, or
//     prints the first error and exits 1.
//   store_writer import-loop <database> <clips per import>
//     prints "ready", then imports backups of that many new clips, one after another, printing
//     "committed" after each, until it is killed.
//   store_writer save-clear-loop <database> <clips per round>
//     prints "ready", then saves that many new clips one by one and clears them all at once,
//     round after round, printing "committed" after each round, until it is killed.
//   store_writer index <database>
//     opens the database and lets the store fill its search index, printing "indexed <rowid>"
//     whenever the filling has moved on, and "complete" at the end.
//   store_writer relocate-stall <database> <target directory>
//     moves the database to the target directory and stalls inside the copy once the partial
//     file holds a megabyte, printing "copying"; it waits there until it is killed.

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/store/backup.h"
#include "app/store/clip_store.h"
#include "app/store/relocation.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int write(const QString& path, qint64 milliseconds, const QString& tag) {
    auto store = lumo::waitFor(lumo::ClipStore::open(path));
    QElapsedTimer timer;
    timer.start();
    int saved = 0;
    while (timer.elapsed() < milliseconds) {
        const QString id = lumo::waitFor(store->save(std::nullopt, tag + QString::number(saved)));
        ++saved;
        lumo::waitFor(store->touch(id));
        lumo::waitFor(store->list(false, tag));
        lumo::waitFor(store->setSetting(u"last."_s + tag, QString::number(saved)));
    }
    lumo::waitFor(store->close());
    std::printf("saved %d\n", saved);
    return 0;
}

void committed() {
    std::printf("committed\n");
    std::fflush(stdout);
}

QByteArray backupOf(int round, int count) {
    QByteArray clips;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            clips += ',';
        }
        clips += R"({"kind":"text","text":"round )" + QByteArray::number(round) + " clip " +
                 QByteArray::number(i) + R"(","favorite":false,"updatedAt":1})";
    }
    return R"({"app":"lumoC","version":2,"clips":[)" + clips + R"(],"notes":[]})";
}

int importLoop(const QString& path, int count) {
    auto store = lumo::waitFor(lumo::ClipStore::open(path));
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        lumo::waitFor(lumo::importBackup(*store, backupOf(round, count)));
        committed();
    }
}

int saveClearLoop(const QString& path, int count) {
    auto store = lumo::waitFor(lumo::ClipStore::open(path));
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        for (int i = 0; i < count; ++i) {
            lumo::waitFor(store->save(std::nullopt, u"round %1 clip %2"_s.arg(round).arg(i)));
        }
        const lumo::ClearPreview preview = lumo::waitFor(store->previewClear(0, true));
        lumo::waitFor(store->clearPreview(preview));
        committed();
    }
}

int index(const QString& path) {
    auto store = lumo::waitFor(lumo::ClipStore::open(path));
    qint64 last = -1;
    for (;;) {
        // Each call waits behind the filling step queued before it.
        const qint64 through = lumo::waitFor(store->exclusive([](SQLite::Database& db) {
            return db.execAndGet("SELECT indexed_through FROM clips_search_state").getInt64();
        }));
        if (lumo::waitFor(store->searchIndexComplete())) {
            std::printf("complete\n");
            return 0;
        }
        if (through != last) {
            std::printf("indexed %lld\n", through);
            std::fflush(stdout);
            last = through;
        }
    }
}

int relocateStall(const QString& path, const QString& target) {
    auto store = lumo::waitFor(lumo::ClipStore::open(path));
    static QString partial;
    partial = QDir(target).filePath(QString::fromUtf16(lumo::Relocation::kPartialName));
    // Runs on the store's thread, between the virtual machine steps of the "VACUUM INTO".
    const auto stall = [](void*) -> int {
        if (QFileInfo(partial).size() >= 1 << 20) {
            std::printf("copying\n");
            std::fflush(stdout);
            for (;;) {
                QThread::sleep(60);
            }
        }
        return 0;
    };
    lumo::waitFor(store->exclusive([stall](SQLite::Database& db) {
        // The copy takes the spill size of the connection: a small one writes the copy out as it
        // goes, as a database larger than the store's spill size is copied.
        db.exec("PRAGMA cache_spill = 64");
        sqlite3_progress_handler(db.getHandle(), 1000, stall, nullptr);
    }));
    lumo::waitFor(store->relocate(target, {}));
    std::printf("moved\n");
    return 3; // the stall should have held it
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 5 && args[1] == u"write"_s) {
            return write(args[2], args[3].toLongLong(), args[4]);
        }
        if (args.size() == 4 && args[1] == u"import-loop"_s) {
            return importLoop(args[2], args[3].toInt());
        }
        if (args.size() == 4 && args[1] == u"save-clear-loop"_s) {
            return saveClearLoop(args[2], args[3].toInt());
        }
        if (args.size() == 3 && args[1] == u"index"_s) {
            return index(args[2]);
        }
        if (args.size() == 4 && args[1] == u"relocate-stall"_s) {
            return relocateStall(args[2], args[3]);
        }
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
        return 1;
    }
    std::fprintf(
        stderr, "usage: store_writer write|import-loop|save-clear-loop|index|relocate-stall ...\n");
    return 2;
}
