#pragma once
// A settings page over a real database file in a temporary directory, in a real top-level window
// in the light theme, with the host's side of the channel faked and the system dialogs answered
// by the test.

#include "app/account/account_controller.h"
#include "app/core/async.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/settings/ui/settings_page.h"
#include "app/startup/storage_location.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_theme.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <tuple>

namespace lumo::test {

struct SettingsFixture {
    QTemporaryDir dir;
    std::unique_ptr<ClipStore> store;
    FakeChannel channel;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DesktopController> desktop;
    std::unique_ptr<ExtensionController> extensions;
    std::unique_ptr<PluginActionRegistry> registry;
    // The account service the update check asks.
    FakeHttpService accountService;
    std::unique_ptr<AccountController> account;
    SettingsPage* page = nullptr;

    // What the test answers to the system dialogs; nothing means cancelled.
    std::optional<QString> folder;
    std::optional<QString> savePath;
    std::optional<SettingsPage::PickedFile> openedFile;
    std::optional<bool> chatSaved;
    QStringList proposedNames;
    int dialogsOpened = 0;

    SettingsFixture() {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        store = lumo::waitFor(ClipStore::open(dir.filePath(QStringLiteral("data/tessaly.sqlite"))));
        window = std::make_unique<QWidget>();
        desktop = std::make_unique<DesktopController>(
            *store, channel, std::make_unique<WidgetWindowService>(window.get()), nullptr);
        extensions = std::make_unique<ExtensionController>(*store);
        lumo::waitFor(extensions->initialize());
        registry = std::make_unique<PluginActionRegistry>(builtinEnabledCheck(*extensions));
        account = std::make_unique<AccountController>(accountService.url().toString(),
                                                      std::make_shared<MemorySecureStore>());
        lumo::waitFor(account->initialize());
    }
    ~SettingsFixture() {
        if (auto* dialog = GlassDialog::active()) {
            dialog->reject();
        }
        delete page;
        account.reset();
        registry.reset();
        extensions.reset();
        desktop.reset();
        window.reset();
        try {
            lumo::waitFor(store->close());
        } catch (const std::exception&) {
        }
    }

    SettingsPage::Dialogs dialogs() {
        SettingsPage::Dialogs d;
        d.pickFolder = [this](QWidget*, QString, QString) -> Task<std::optional<QString>> {
            ++dialogsOpened;
            co_return folder;
        };
        d.saveFile = [this](QWidget*, QString, QString proposed) -> Task<std::optional<QString>> {
            ++dialogsOpened;
            proposedNames << proposed;
            co_return savePath;
        };
        d.openFile = [this](QWidget*, QString) -> Task<std::optional<SettingsPage::PickedFile>> {
            ++dialogsOpened;
            co_return openedFile;
        };
        d.chatSettings = [this](QWidget*) -> Task<std::optional<bool>> {
            ++dialogsOpened;
            co_return chatSaved;
        };
        d.baiduSettings = d.chatSettings;
        return d;
    }

    // Builds and shows the page (general view without module) and waits for its first reads.
    bool open(const QString& module = {}, int width = 1000, int height = 760) {
        GlassTheme::light().apply(window.get());
        SettingsPage::Inputs inputs;
        inputs.store = store.get();
        inputs.location = StorageLocation(dir.path());
        inputs.desktop = desktop.get();
        inputs.account = account.get();
        inputs.extensions = extensions.get();
        inputs.registry = registry.get();
        inputs.module = module;
        inputs.openNotepad = [this] { ++notepadOpened; };
        inputs.pauseChanged = [this](bool paused) { pauseCallbacks << paused; };
        page = new SettingsPage(std::move(inputs));
        page->setDialogs(dialogs());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window->resize(width, height);
        window->show();
        const bool loaded = QTest::qWaitFor([this] { return page->loaded(); });
        settle();
        return loaded;
    }
    int notepadOpened = 0;
    QList<bool> pauseCallbacks;

    // The named control the page shows; one it hides counts as absent.
    template <typename T = QAbstractButton> T* find(const QString& name) const {
        for (T* found : page->findChildren<T*>(name)) {
            if (found->isVisibleTo(page)) {
                return found;
            }
        }
        return nullptr;
    }
    // The text of the named label the page shows; empty for a hidden one.
    QString text(const QString& label) const {
        auto* found = find<QLabel>(label);
        return found ? found->text() : QString();
    }
    // Lets posted work run, so that the content shows the latest state.
    void settle() { QTest::qWait(20); }
    // Clicks the named control and waits until its action has finished.
    bool runClick(const QString& name) {
        QSignalSpy finished(page, &SettingsPage::actionFinished);
        auto* button = find(name);
        if (!button) {
            qWarning() << "no control" << name;
            return false;
        }
        button->click();
        return finished.count() > 0 || finished.wait(10000);
    }
    // The open result dialog's title and text, closed afterwards; empty when none is open.
    QPair<QString, QString> takeDialog() {
        (void)QTest::qWaitFor([] { return GlassDialog::active() != nullptr; }, 1000);
        GlassDialog* dialog = GlassDialog::active();
        if (!dialog) {
            return {};
        }
        const QPair<QString, QString> shown{dialog->title(), dialog->message()};
        dialog->accept();
        (void)QTest::qWaitFor([] { return GlassDialog::active() == nullptr; }, 1000);
        return shown;
    }
};

// Presses the dialog button with this text in the open dialog.
inline bool answerDialog(const QString& button) {
    if (!QTest::qWaitFor([] { return GlassDialog::active() != nullptr; }, 2000)) {
        return false;
    }
    for (auto* b : GlassDialog::active()->findChildren<QPushButton*>()) {
        if (b->text() == button) {
            b->click();
            return true;
        }
    }
    return false;
}

// The live clips as (id, favourite, updated_at), by id.
inline QList<std::tuple<QString, bool, qint64>> clipRows(lumo::ClipStore& store) {
    return lumo::waitFor(store.exclusive([](SQLite::Database& db) {
        QList<std::tuple<QString, bool, qint64>> rows;
        SQLite::Statement q(db, "SELECT id, favorite, updated_at FROM clips WHERE deleted = 0 "
                                "ORDER BY id");
        while (q.executeStep()) {
            rows.append({QString::fromStdString(q.getColumn(0).getString()),
                         q.getColumn(1).getInt() == 1, q.getColumn(2).getInt64()});
        }
        return rows;
    }));
}

// Clips captured days ago, neither favourite nor deleted.
inline void addOldClips(lumo::ClipStore& store, int count, int daysAgo) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    lumo::waitFor(store.exclusive([=](SQLite::Database& db) {
        for (int i = 0; i < count; ++i) {
            SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, updated_at) "
                                         "VALUES (?, 'text', ?, ?)");
            const std::string text = "old " + std::to_string(i);
            insert.bind(
                1, lumo::ClipStore::fingerprint(QStringLiteral("text"), QByteArray(text.c_str()))
                       .toStdString());
            insert.bind(2, text);
            insert.bind(3, static_cast<int64_t>(now - daysAgo * 86'400'000LL));
            insert.exec();
        }
    }));
}

} // namespace lumo::test
