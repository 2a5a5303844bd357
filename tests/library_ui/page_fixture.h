#pragma once
// A library page over a main session on a real database file in a temporary directory, in a real
// top-level window in the light theme, with the host's side of the channel faked.

#include "app/core/async.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/library/clip_list.h"
#include "app/library/ui/library_page.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/session/main_session.h"
#include "app/startup/storage_location.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_backdrop.h"
#include "app/theme/ui/glass_theme.h"
#include "tests/support/fake_channel.h"
#include "tests/support/memory_secure_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace lumo::test {

// Adds count clips directly in one transaction, inside the store's lock; clip i is newer than
// clip i - 1, and all are older than anything saved later.
inline void insertClips(ClipStore& store, int count, const QString& kind, const QString& prefix,
                        qint64 firstTime = 1'700'000'000'000, bool favorite = false) {
    lumo::waitFor(store.exclusive([=](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, image, favorite, "
                                     "updated_at) VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < count; ++i) {
            const QByteArray content = (prefix + QString::number(i)).toUtf8();
            insert.bind(1, ClipStore::fingerprint(kind, content).toStdString());
            insert.bind(2, kind.toStdString());
            insert.bind(3, kind == QStringLiteral("image") ? std::string("图片")
                                                           : content.toStdString());
            if (kind == QStringLiteral("image")) {
                insert.bind(4, content.constData(), int(content.size()));
            } else {
                insert.bind(4);
            }
            insert.bind(5, favorite ? 1 : 0);
            insert.bind(6, static_cast<int64_t>(firstTime + i));
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }));
}

struct PageFixture {
    QTemporaryDir dir;
    std::unique_ptr<ClipStore> store;
    FakeChannel channel;
    std::unique_ptr<DesktopController> desktop;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<MainSession> session;
    LibraryPage* page = nullptr;

    PageFixture() {
        // The page reads the translation settings once at start-up; each test starts with none.
        setSystemSecureStoreForTesting(std::make_shared<MemorySecureStore>());
        store = lumo::waitFor(ClipStore::open(dir.filePath(QStringLiteral("tessaly.sqlite"))));
        window = std::make_unique<QWidget>();
        desktop = std::make_unique<DesktopController>(
            *store, channel, std::make_unique<WidgetWindowService>(window.get()), nullptr);
    }
    ~PageFixture() {
        setSystemSecureStoreForTesting(nullptr);
        // As quitting does: the quick bar's launch has ended before the page goes.
        if (session) {
            lumo::waitFor(session->quickBar().dispose());
        }
        delete page; // the page goes before the session, the session before the controller
        session.reset();
        desktop.reset();
        window.reset();
        if (store) {
            try {
                lumo::waitFor(store->close());
            } catch (const std::exception&) {
                // A test closed it already.
            }
        }
    }

    // Builds the session and the page, shows the page and starts the session as the application
    // root does; waits until both start-ups have ended.
    bool open(int width = 1100, int height = 720) {
        GlassTheme::light().apply(window.get());
        session =
            std::make_unique<MainSession>(*store, StorageLocation(dir.path()), *desktop, false);
        // The page tests are not about the quick bar: its child fails to start at once instead
        // of starting this test program again.
        session->quickBar().setExecutable(dir.filePath(QStringLiteral("no-quick-bar")));
        page = new LibraryPage(*session);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new GlassBackdrop(page));
        window->resize(width, height);
        window->show();
        session->start();
        return QTest::qWaitFor([this] {
            return session->started() && session->servicesReady() && session->desktopReady();
        });
    }
};

} // namespace lumo::test
