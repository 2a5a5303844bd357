// The settings screen's state and actions without a widget: a real database file, the host's side
// of the channel faked, the user's answers to the dialogs given by the test.

#include "app/account/account_controller.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/window_service.h"
#include "app/extensions/extension_controller.h"
#include "app/settings/settings_actions.h"
#include "app/startup/storage_location.h"
#include "app/store/clip_store.h"
#include "channel/desktop_channel.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using lumo::test::ScriptedAnswer;

namespace {

// A window that is always there and does nothing: the settings never move it.
class StillWindow : public lumo::WindowService {
public:
    lumo::Task<> ready() override { co_return; }
    lumo::Task<> nextFrame() override { co_return; }
    bool isVisible() const override { return true; }
    bool isMinimized() const override { return false; }
    bool isActive() const override { return true; }
    QRect bounds() const override { return m_bounds; }
    void setBounds(const QRect& bounds) override { m_bounds = bounds; }
    void setTitle(const QString&) override {}
    void setMinimumSize(const QSize&) override {}
    void setSize(const QSize& size) override { m_bounds.setSize(size); }
    void center() override {}
    void setAlwaysOnTop(bool) override {}
    void setPreventClose(bool) override {}
    void minimize() override {}
    void showInactive() override {}
    void activate() override {}

private:
    QRect m_bounds{0, 0, 1000, 700};
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    lumo::test::FakeChannel channel;
    std::unique_ptr<lumo::DesktopController> desktop;
    std::unique_ptr<lumo::ExtensionController> extensions;
    lumo::test::FakeHttpService accountService;
    std::unique_ptr<lumo::AccountController> account;
    std::unique_ptr<lumo::SettingsActions> actions;
    QList<bool> pauseCallbacks;
    int notepadOpened = 0;

    // The user's answers; nothing means cancelled.
    std::optional<QString> folder;
    std::optional<QString> savePath;
    std::optional<lumo::PickedFile> openedFile;
    bool confirms = false;
    QStringList questions;

    explicit Fixture(const QString& module = {}) {
        QDir(dir.path()).mkpath(u"data"_s);
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"data/tessaly.sqlite"_s)));
        desktop = std::make_unique<lumo::DesktopController>(
            *store, channel, std::make_unique<StillWindow>(), nullptr);
        extensions = std::make_unique<lumo::ExtensionController>(*store);
        lumo::waitFor(extensions->initialize());
        account = std::make_unique<lumo::AccountController>(
            accountService.url().toString(), std::make_shared<lumo::test::MemorySecureStore>());
        lumo::waitFor(account->initialize());

        lumo::SettingsInputs inputs;
        inputs.store = store.get();
        inputs.location = lumo::StorageLocation(dir.path());
        inputs.desktop = desktop.get();
        inputs.account = account.get();
        inputs.extensions = extensions.get();
        inputs.module = module;
        inputs.openNotepad = [this] { ++notepadOpened; };
        inputs.pauseChanged = [this](bool paused) { pauseCallbacks << paused; };
        actions = std::make_unique<lumo::SettingsActions>(std::move(inputs), nullptr);

        lumo::SettingsDialogs dialogs;
        dialogs.pickFolder = [this](QString, QString) -> lumo::Task<std::optional<QString>> {
            co_return folder;
        };
        dialogs.saveFile = [this](QString, QString) -> lumo::Task<std::optional<QString>> {
            co_return savePath;
        };
        dialogs.openFile = [this](QString) -> lumo::Task<std::optional<lumo::PickedFile>> {
            co_return openedFile;
        };
        dialogs.confirm = [this](QString title, QString text, QString,
                                 QString) -> lumo::Task<bool> {
            questions << title + u": "_s + text;
            co_return confirms;
        };
        actions->setDialogs(std::move(dialogs));
        actions->startReads();
        (void)QTest::qWaitFor([this] { return actions->loaded(); });
    }
    ~Fixture() {
        actions.reset();
        account.reset();
        extensions.reset();
        desktop.reset();
        lumo::waitFor(store->close());
    }

    // Runs start (one of the actions) and waits until it has finished; false when it did not start.
    bool run(const std::function<bool()>& start) {
        QSignalSpy finished(actions.get(), &lumo::SettingsActions::actionFinished);
        if (!start()) {
            return false;
        }
        return finished.count() > 0 || finished.wait(10000);
    }
    QString result() const { return actions->result().value_or(u"(none)"_s); }

    int liveClips() {
        return lumo::waitFor(store->exclusive([](SQLite::Database& db) {
            return db.execAndGet("SELECT COUNT(*) FROM clips WHERE deleted = 0").getInt();
        }));
    }
    void addOldClips(int count, int daysAgo) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        lumo::waitFor(store->exclusive([=](SQLite::Database& db) {
            for (int i = 0; i < count; ++i) {
                SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, updated_at) "
                                             "VALUES (?, 'text', ?, ?)");
                const std::string text = "old " + std::to_string(i);
                insert.bind(1, lumo::ClipStore::fingerprint(u"text"_s, QByteArray(text.c_str()))
                                   .toStdString());
                insert.bind(2, text);
                insert.bind(3, static_cast<int64_t>(now - daysAgo * 86'400'000LL));
                insert.exec();
            }
        }));
    }
};

} // namespace

class TestSettingsActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The reads at opening fill the state.
    void opening() {
        Fixture f;
        QVERIFY(f.actions->loaded());
        QCOMPARE(f.actions->retentionDays(), std::optional<int>(0));
        QCOMPARE(f.actions->paused(), std::optional<bool>(false));
        QCOMPARE(f.actions->usage()->clipCount, 0);
        QVERIFY(f.actions->counters()->isEmpty());
        QVERIFY(!f.actions->result());
        QVERIFY(!f.actions->busy());

        lumo::waitFor(f.store->save(std::nullopt, u"abcd"_s));
        lumo::waitFor(f.store->setRetentionDays(7));
        lumo::waitFor(f.store->setSetting(u"usage.counters.v1"_s, u"{\"clipboard\":12}"_s));
        f.actions->startReads();
        QVERIFY(!f.actions->loaded());
        QTRY_VERIFY(f.actions->loaded());
        QCOMPARE(f.actions->retentionDays(), std::optional<int>(7));
        QCOMPARE(f.actions->usage()->clipCount, 1);
        QCOMPARE(f.actions->usage()->clipBytes, 4);
        QCOMPARE(f.actions->counters()->value(u"clipboard"_s), 12);
    }

    // Each edit replaces its field only and reaches nobody until the save; the save hands the
    // whole draft to the controller, which stores it.
    void draftUntilSaved() {
        Fixture f;
        const lumo::DesktopPreferences saved = f.desktop->preferences();
        QSignalSpy changed(f.actions.get(), &lumo::SettingsActions::changed);
        f.channel.calls.clear();
        f.actions->updateDraft([](lumo::DesktopPreferences& d) { d.hintEnabled = false; });
        f.actions->updateDraft([](lumo::DesktopPreferences& d) { d.hintModifier = u"Alt"_s; });
        QCOMPARE(changed.count(), 2);
        // An edit that changes nothing says nothing.
        f.actions->updateDraft([](lumo::DesktopPreferences& d) { d.hintModifier = u"Alt"_s; });
        QCOMPARE(changed.count(), 2);
        lumo::DesktopPreferences expected = saved;
        expected.hintEnabled = false;
        expected.hintModifier = u"Alt"_s;
        QVERIFY(f.actions->draft() == expected);
        QVERIFY(f.desktop->preferences() == saved);
        QVERIFY(f.channel.calls.isEmpty());

        QVERIFY(f.run([&] { return f.actions->saveDraft(u"已保存"_s); }));
        QCOMPARE(f.result(), u"已保存"_s);
        QVERIFY(!f.actions->resultFailed());
        QVERIFY(f.desktop->preferences() == expected);
        const auto stored = lumo::waitFor(f.store->setting(u"desktop"_s));
        QVERIFY(stored && stored->contains(u"\"hintModifier\":\"Alt\""_s));

        // A fresh draft is the controller's again.
        f.actions->updateDraft([](lumo::DesktopPreferences& d) { d.closeToTray = !d.closeToTray; });
        f.actions->resetDraft();
        QVERIFY(f.actions->draft() == f.desktop->preferences());
    }

    // A refused save: the controller's sentence, the draft stays as edited, nothing stored.
    void refusedSaveKeepsTheDraft() {
        Fixture f;
        f.actions->updateDraft([](lumo::DesktopPreferences& d) { d.quick.alt = false; });
        const lumo::DesktopPreferences draft = f.actions->draft();
        QVERIFY(f.run([&] { return f.actions->saveQuickBar(); }));
        QVERIFY(f.actions->resultFailed());
        QCOMPARE(f.result(), u"快捷键需要包含 Ctrl、Alt 或 Win / Command"_s);
        QVERIFY(f.actions->draft() == draft);
        QVERIFY(!(f.desktop->preferences() == draft));
        QVERIFY(!lumo::waitFor(f.store->setting(u"desktop"_s)));
    }

    // The quick bar's save says whether the shortcut applies now.
    void quickBarSentence_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::newRow("module on") << true << u"快捷提示与窗口设置已保存并生效"_s;
        QTest::newRow("module off") << false << u"底部快捷栏快捷键已保存，启用插件后生效"_s;
    }
    void quickBarSentence() {
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        Fixture f(u"clipboard"_s);
        lumo::waitFor(f.extensions->setState(u"clipboard"_s, enabled, true));
        QVERIFY(f.run([&] { return f.actions->saveQuickBar(); }));
        QCOMPARE(f.result(), text);
    }

    // One action at a time: a second one is refused while the first waits for the user, and
    // the refusal changes nothing.
    void oneActionAtATime() {
        Fixture f;
        bool answer = false;
        lumo::SettingsDialogs slow;
        slow.pickFolder = [&answer](QString, QString) -> lumo::Task<std::optional<QString>> {
            while (!answer) {
                auto waiting = QCoro::sleepFor(std::chrono::milliseconds(10));
                co_await waiting;
            }
            co_return std::nullopt;
        };
        f.actions->setDialogs(slow);
        QSignalSpy finished(f.actions.get(), &lumo::SettingsActions::actionFinished);
        QVERIFY(f.actions->changeDataDirectory());
        QVERIFY(f.actions->busy());
        QVERIFY(!f.actions->setPaused(true));
        QVERIFY(!f.actions->run([]() -> lumo::Task<std::optional<QString>> { co_return u"x"_s; }));
        answer = true;
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!f.actions->busy());
        // The cancelled dialog: no result.
        QVERIFY(!f.actions->result());
        QVERIFY(!lumo::waitFor(f.store->paused()));
        QVERIFY(f.pauseCallbacks.isEmpty());
    }

    // What the user reads for each kind of failure.
    void failureSentences_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("format error") << 0 << u"备份文件超过 256 MB"_s;
        QTest::newRow("host error") << 1 << u"快捷键已被占用"_s;
        QTest::newRow("file-system error") << 2 << u"文件操作失败：无法写入"_s;
        QTest::newRow("anything else") << 3 << u"操作未完成，请检查文件权限或重试"_s;
    }
    void failureSentences() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Fixture f;
        QVERIFY(f.run([&] {
            return f.actions->run([kind]() -> lumo::Task<std::optional<QString>> {
                switch (kind) {
                case 0:
                    throw lumo::FormatError(u"备份文件超过 256 MB"_s);
                case 1:
                    throw lumo::ChannelError(u"hotkey_conflict"_s, u"快捷键已被占用"_s);
                case 2:
                    throw lumo::FileSystemError(u"无法写入"_s, u"/x"_s);
                default:
                    throw std::runtime_error("disk on fire");
                }
                co_return std::nullopt;
            });
        }));
        QVERIFY(f.actions->resultFailed());
        QCOMPARE(f.result(), text);
    }

    // Pausing writes the flag, calls the library window back, and the state follows.
    void pauseAndResume() {
        Fixture f(u"clipboard"_s);
        QVERIFY(f.run([&] { return f.actions->setPaused(true); }));
        QCOMPARE(f.result(), u"剪切板记录已暂停"_s);
        QCOMPARE(f.actions->paused(), std::optional<bool>(true));
        QVERIFY(lumo::waitFor(f.store->paused()));
        QVERIFY(f.run([&] { return f.actions->setPaused(false); }));
        QCOMPARE(f.result(), u"剪切板记录已恢复"_s);
        QCOMPARE(f.pauseCallbacks, (QList<bool>{true, false}));
    }

    // A period that deletes records asks first: declined, nothing changes; confirmed, it purges
    // and the usage follows. One that deletes nothing asks nothing.
    void retention() {
        Fixture f(u"clipboard"_s);
        f.addOldClips(3, 400);
        lumo::waitFor(f.store->save(std::nullopt, u"new"_s));
        f.actions->rereadUsage();
        QTRY_COMPARE(f.actions->usage()->clipCount, 4);

        QVERIFY(f.run([&] { return f.actions->setRetention(365); }));
        QCOMPARE(f.questions.size(), 1);
        QVERIFY(f.questions.first().startsWith(u"缩短保存期限: 改为“一年”后，将立即删除 3 条"_s));
        QVERIFY(!f.actions->result());
        QCOMPARE(f.actions->retentionDays(), std::optional<int>(0));
        QCOMPARE(lumo::waitFor(f.store->retentionDays()), 0);
        QCOMPARE(f.liveClips(), 4);

        f.confirms = true;
        QVERIFY(f.run([&] { return f.actions->setRetention(365); }));
        QCOMPARE(f.result(), u"已设置为一年，已清理 3 条过期记录。"_s);
        QCOMPARE(f.actions->retentionDays(), std::optional<int>(365));
        QCOMPARE(f.liveClips(), 1);
        QCOMPARE(f.actions->usage()->clipCount, 1);

        QVERIFY(f.run([&] { return f.actions->setRetention(30); }));
        QCOMPARE(f.questions.size(), 2);
        QCOMPARE(f.result(), u"已设置为一个月，已清理 0 条过期记录。"_s);
    }

    // Export, then import into another database: the clip arrives, the import reports its
    // progress, and the usage follows. Cancelled dialogs give no result.
    void exportThenImport() {
        QTemporaryDir out;
        const QString backup = out.filePath(u"backup.json"_s);
        {
            Fixture f;
            lumo::waitFor(f.store->save(std::nullopt, u"第一条"_s));
            QVERIFY(f.run([&] { return f.actions->exportBackup(); }));
            QVERIFY(!f.actions->result());
            QVERIFY(!QFile::exists(backup));
            f.savePath = backup;
            QVERIFY(f.run([&] { return f.actions->exportBackup(); }));
            QCOMPARE(f.result(), u"备份已导出，包含剪贴板记录和记事本笔记及历史版本。"_s);
            QVERIFY(QFile::exists(backup));
        }
        Fixture g;
        QVERIFY(g.run([&] { return g.actions->importBackup(); }));
        QVERIFY(!g.actions->result());
        g.openedFile = lumo::PickedFile{backup, QFileInfo(backup).size()};
        QVERIFY(g.run([&] { return g.actions->importBackup(); }));
        QCOMPARE(g.result(), u"已合并 1 条内容，原有收藏和较新的笔记保留。"_s);
        QCOMPARE(g.liveClips(), 1);
        QCOMPARE(g.actions->usage()->clipCount, 1);
        QCOMPARE(g.actions->progressDone(), g.actions->progressTotal());
    }

    // The data directory: the same one moves nothing; another one moves the database there and
    // the location file names it.
    void dataDirectory() {
        Fixture f;
        lumo::waitFor(f.store->save(std::nullopt, u"记录"_s));
        const QString before = f.store->path();
        f.folder = f.dir.filePath(u"data/../data/"_s);
        QVERIFY(f.run([&] { return f.actions->changeDataDirectory(); }));
        QCOMPARE(f.result(), u"已经在使用这个目录"_s);
        QCOMPARE(f.store->path(), before);

        f.folder = f.dir.filePath(u"moved"_s);
        QVERIFY(f.run([&] { return f.actions->changeDataDirectory(); }));
        QCOMPARE(f.result(),
                 u"Lumo 数据目录已切换。原目录保留迁移前的数据副本，新记录写入新目录。"_s);
        QCOMPARE(QFileInfo(f.store->path()).absoluteFilePath(),
                 QFileInfo(f.dir.filePath(u"moved/tessaly.sqlite"_s)).absoluteFilePath());
        const auto config = lumo::waitFor(lumo::StorageLocation(f.dir.path()).read());
        QVERIFY(config);
        QCOMPARE(QFileInfo(config->path).absoluteFilePath(),
                 QFileInfo(f.store->path()).absoluteFilePath());
        QCOMPARE(f.actions->usage()->clipCount, 1);
    }

    // The update check keeps what it found; only a newer build may be installed.
    void updateCheck_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("installable");
        const QByteArray release =
            R"("version":"0.9.10","url":"https://127.0.0.1/p.tar.gz","sha256":"ab","notes":"修复")";
        QTest::newRow("same build")
            << (R"({"data":{)" + release + R"(,"build":25}})") << u"当前已是最新版本"_s << false;
        QTest::newRow("newer build") << (R"({"data":{)" + release + R"(,"build":26}})")
                                     << u"发现新版本 0.9.10+26\n修复"_s << true;
    }
    void updateCheck() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(bool, installable);
        Fixture f;
        QVERIFY(!f.actions->installUpdate());
        f.accountService.enqueue(ScriptedAnswer::json(200, answer));
        QVERIFY(f.run([&] { return f.actions->checkForUpdates(); }));
        QCOMPARE(f.result(), text);
        QVERIFY(f.actions->release());
        QCOMPARE(f.actions->canInstall(), installable);
    }

    // The notepad button works only while the module is on.
    void openNotepadFollowsTheModule() {
        Fixture f(u"notepad"_s);
        lumo::waitFor(f.extensions->setState(u"notepad"_s, false, true));
        f.actions->openNotepad();
        QCOMPARE(f.notepadOpened, 0);
        lumo::waitFor(f.extensions->setState(u"notepad"_s, true, true));
        f.actions->openNotepad();
        QCOMPARE(f.notepadOpened, 1);
        QVERIFY(!f.actions->result());
    }
};

QTEST_GUILESS_MAIN(TestSettingsActions)
#include "test_settings_actions.moc"
