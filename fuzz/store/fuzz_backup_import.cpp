// Feeds arbitrary bytes to importBackup against a temporary database. Refusals are expected;
// crashes, sanitizer reports and hangs are the findings.

#include "app/store/backup.h"
#include "app/store/clip_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace {

struct Fixture {
    Fixture()
        : app(argc, argv) {
        store =
            lumo::waitFor(lumo::ClipStore::open(directory.filePath(QStringLiteral("f.sqlite"))));
    }
    int argc = 1;
    char name[5] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app;
    QTemporaryDir directory;
    std::unique_ptr<lumo::ClipStore> store;
};

// A refusal is caught inside, so that the run goes on with the next input.
lumo::Task<> importIgnoringRefusals(lumo::ClipStore& store, QByteArray bytes) {
    try {
        auto importing = lumo::importBackup(store, std::move(bytes));
        co_await importing;
    } catch (const std::exception&) {
        // A refused document is the normal outcome.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture* fixture = new Fixture;
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    lumo::waitFor(importIgnoringRefusals(*fixture->store, std::move(bytes)));
    return 0;
}
