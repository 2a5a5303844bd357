// The settings page driving the host's real services on the X display of scripts/with-desktop:
// saving a shortcut moves the global hotkey, and the start-up switch writes and removes the
// session's autostart entry.
#include "app/core/async.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/extension_controller.h"
#include "app/settings/ui/settings_page.h"
#include "app/settings/ui/shortcut_editor.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_switch.h"
#include "app/theme/ui/glass_theme.h"
#include "host/hint_service.h"
#include "host/host_channel.h"
#include "host/hotkey_service.h"
#include "host/platform/native_desktop.h"
#include "host/startup_service.h"
#include "tests/support/test_paths.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

} // namespace

class TestSettingsHost : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<lumo::HostChannel> m_channel;
    std::unique_ptr<lumo::platform::NativeDesktop> m_native;
    std::unique_ptr<lumo::HintService> m_hint;
    std::unique_ptr<lumo::HotkeyService> m_hotkeys;
    std::unique_ptr<lumo::StartupService> m_startup;
    std::unique_ptr<lumo::ClipStore> m_store;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<lumo::DesktopController> m_desktop;
    std::unique_ptr<lumo::ExtensionController> m_extensions;
    lumo::SettingsPage* m_page = nullptr;
    int m_quick = 0;

    bool openPage(const QString& module) {
        lumo::SettingsPage::Inputs inputs;
        inputs.store = m_store.get();
        inputs.location = lumo::StorageLocation(m_dir.path());
        inputs.desktop = m_desktop.get();
        inputs.extensions = m_extensions.get();
        inputs.module = module;
        m_page = new lumo::SettingsPage(std::move(inputs));
        lumo::GlassTheme::light().apply(m_window.get());
        auto* layout = new QVBoxLayout(m_window.get());
        layout->addWidget(m_page);
        m_window->resize(1000, 760);
        m_window->show();
        return QTest::qWaitFor([this] { return m_page->loaded(); });
    }
    // Clicks a control, waits for its action and closes the result dialog; gives the result.
    QString run(QAbstractButton* button) {
        QSignalSpy finished(m_page, &lumo::SettingsPage::actionFinished);
        button->click();
        if (finished.count() == 0 && !finished.wait(10000)) {
            return u"(no result)"_s;
        }
        if (QTest::qWaitFor([] { return lumo::GlassDialog::active() != nullptr; }, 1000)) {
            lumo::GlassDialog::active()->accept();
        }
        return m_page->result().value_or(QString());
    }
    bool quickAfter(const QString& keys) {
        const int before = m_quick;
        if (!xdotool({u"key"_s, keys})) {
            return false;
        }
        return QTest::qWaitFor([&] { return m_quick > before; }, 1500);
    }

private Q_SLOTS:
    void init() {
        if (QGuiApplication::platformName() != u"xcb"_s) {
            QSKIP("needs the X display of scripts/with-desktop");
        }
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toUtf8());
        m_channel = std::make_unique<lumo::HostChannel>();
        m_native = lumo::platform::createNativeDesktop();
        m_window = std::make_unique<QWidget>();
        m_hint = std::make_unique<lumo::HintService>(*m_channel, *m_native, *m_window, true);
        m_hotkeys = std::make_unique<lumo::HotkeyService>(*m_channel, *m_native, *m_hint);
        m_startup =
            std::make_unique<lumo::StartupService>(*m_channel, lumo::test::lumoExecutable(), true);
        connect(m_channel.get(), &lumo::DesktopChannel::eventReceived, this,
                [this](const QString& name) { m_quick += name == u"quick"_s ? 1 : 0; });
        m_store = lumo::waitFor(lumo::ClipStore::open(m_dir.filePath(u"tessaly.sqlite"_s)));
        m_desktop = std::make_unique<lumo::DesktopController>(
            *m_store, *m_channel, std::make_unique<lumo::WidgetWindowService>(m_window.get()),
            nullptr);
        m_extensions = std::make_unique<lumo::ExtensionController>(*m_store);
        lumo::waitFor(m_extensions->initialize());
        lumo::waitFor(m_desktop->initialize());
        lumo::waitFor(m_desktop->setExtensionAvailability(true, false, false, false));
        m_quick = 0;
    }

    void cleanup() {
        xdotool({u"keyup"_s, u"ctrl"_s, u"shift"_s, u"alt"_s, u"c"_s, u"k"_s});
        delete m_page;
        m_page = nullptr;
        m_desktop.reset();
        m_extensions.reset();
        m_window.reset();
        if (m_store) {
            lumo::waitFor(m_store->close());
        }
        m_store.reset();
        m_startup.reset();
        m_hotkeys.reset();
        m_hint.reset();
        m_native.reset();
        m_channel.reset();
    }

    void savingAShortcutMovesTheHotkey() {
        QVERIFY(quickAfter(u"alt+shift+c"_s));
        QVERIFY(openPage(u"clipboard"_s));
        auto* editor = m_page->findChild<lumo::ShortcutEditor*>(u"editorQuick"_s);
        QVERIFY(editor);
        editor->chip(u"Alt"_s)->click();
        QTRY_COMPARE(m_page->draft().quick.label(), u"Shift + C"_s);
        // The editor is updated in place, not replaced.
        QCOMPARE(m_page->findChild<lumo::ShortcutEditor*>(u"editorQuick"_s), editor);
        editor->chip(u"Ctrl"_s)->click();
        QTRY_COMPARE(m_page->draft().quick.label(), u"Ctrl + Shift + C"_s);
        QCOMPARE(m_page->findChild<lumo::ShortcutEditor*>(u"editorQuick"_s), editor);
        auto* key = editor->keyBox();
        key->setCurrentText(u"K"_s);
        Q_EMIT key->activated(key->currentIndex());
        QTRY_COMPARE(m_page->draft().quick.label(), u"Ctrl + Shift + K"_s);
        // Not saved yet: the old combination still works.
        QVERIFY(quickAfter(u"alt+shift+c"_s));

        QCOMPARE(run(m_page->findChild<QPushButton*>(u"saveQuickBar"_s)),
                 u"快捷提示与窗口设置已保存并生效"_s);
        QVERIFY(!quickAfter(u"alt+shift+c"_s));
        QVERIFY(quickAfter(u"ctrl+shift+k"_s));
        QCOMPARE(m_desktop->preferences().quick.label(), u"Ctrl + Shift + K"_s);
    }

    void startupSwitchWritesAndRemovesTheEntry() {
        const QString entry = m_dir.filePath(u"config/autostart/lumoC.integrationTest.desktop"_s);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(openPage(QString()));
        m_page->selectCategory(u"startup"_s);
        QTRY_VERIFY(m_page->findChild<lumo::GlassSwitch*>(u"startupSwitch"_s));
        QCOMPARE(run(m_page->findChild<lumo::GlassSwitch*>(u"startupSwitch"_s)),
                 u"已开启开机自动启动"_s);
        QVERIFY(QFile::exists(entry));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.peek(4096).contains(lumo::test::lumoExecutable().toUtf8()));
        QTRY_VERIFY(m_page->findChild<lumo::GlassSwitch*>(u"startupSwitch"_s)->isChecked());

        QVERIFY(m_desktop->showOnLogin());
        QVERIFY(!file.readAll().contains("--hidden"));
        // In the background: the entry is written again with "--hidden".
        QCOMPARE(run(m_page->findChild<lumo::GlassSwitch*>(u"showOnLoginSwitch"_s)),
                 u"登录后将在后台启动"_s);
        QVERIFY(!m_desktop->showOnLogin());
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("--hidden"));
        file.close();

        QCOMPARE(run(m_page->findChild<lumo::GlassSwitch*>(u"startupSwitch"_s)),
                 u"已关闭开机自动启动"_s);
        QVERIFY(!QFile::exists(entry));
    }
};

QTEST_MAIN(TestSettingsHost)
#include "test_settings_host.moc"
