#include "app/settings/ui/shortcut_editor.h"
#include "app/theme/ui/glass_switch.h"
#include "tests/settings_ui/settings_fixture.h"
#include "tests/support/test_paths.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QComboBox>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using lumo::test::ScriptedAnswer;
using lumo::test::SettingsFixture;

namespace {

// Chooses the item with this value in a drop-down, as a user's pick does.
bool choose(QComboBox* box, const QVariant& value) {
    const int index = box ? box->findData(value) : -1;
    if (index < 0) {
        return false;
    }
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
    return true;
}

QStringList noteRows(lumo::ClipStore& store) {
    return lumo::waitFor(store.exclusive([](SQLite::Database& db) {
        QStringList rows;
        SQLite::Statement notes(db, "SELECT id, title, body, tags, updated_at FROM notes "
                                    "WHERE deleted = 0 ORDER BY id");
        while (notes.executeStep()) {
            rows << QString::fromStdString(
                notes.getColumn(0).getString() + "|" + notes.getColumn(1).getString() + "|" +
                notes.getColumn(2).getString() + "|" + notes.getColumn(3).getString() + "|" +
                notes.getColumn(4).getString());
        }
        SQLite::Statement revisions(db, "SELECT note_id, revision, body FROM note_revisions "
                                        "ORDER BY note_id, revision");
        while (revisions.executeStep()) {
            rows << QString::fromStdString("rev " + revisions.getColumn(0).getString() + "|" +
                                           revisions.getColumn(1).getString() + "|" +
                                           revisions.getColumn(2).getString());
        }
        return rows;
    }));
}

void addNote(lumo::ClipStore& store, const QString& id, const QString& body) {
    lumo::waitFor(store.exclusive([id, body](SQLite::Database& db) {
        SQLite::Statement note(db,
                               "INSERT INTO notes (id, title, body, tags, created_at, "
                               "updated_at, revision) VALUES (?, '标题', ?, 'tag', 1000, 2000, 2)");
        note.bind(1, id.toStdString());
        note.bind(2, body.toStdString());
        note.exec();
        SQLite::Statement revision(
            db, "INSERT INTO note_revisions (note_id, revision, title, "
                "body, tags, saved_at) VALUES (?, 1, '标题', '旧稿', 'tag', 1500)");
        revision.bind(1, id.toStdString());
        revision.exec();
    }));
}

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void narrowAndWideKeepTheCategory() {
        SettingsFixture f;
        QVERIFY(f.open({}, 700));
        QVERIFY(f.page->narrow());
        QVERIFY(f.find(u"settingsChip-storage"_s)->isVisible());
        QVERIFY(!f.page->findChild<QWidget*>(u"settingsNavigation"_s)->isVisible());
        f.find(u"settingsChip-storage"_s)->click();
        f.settle();
        QCOMPARE(f.page->category(), u"storage"_s);
        QCOMPARE(f.text(u"settingsTitle"_s), u"文件存储"_s);

        f.window->resize(1100, 760);
        QTRY_VERIFY(!f.page->narrow());
        QVERIFY(f.page->findChild<QWidget*>(u"settingsNavigation"_s)->isVisible());
        QVERIFY(!f.find(u"settingsChip-storage"_s));
        QCOMPARE(f.page->category(), u"storage"_s);
        QVERIFY(f.find(u"settingsNav-storage"_s)->isChecked());
        QVERIFY(!f.find(u"settingsNav-general"_s)->isChecked());
        QCOMPARE(f.text(u"settingsTitle"_s), u"文件存储"_s);
        QVERIFY(f.find<QWidget>(u"sectionDataDirectory"_s));
        QVERIFY(!f.page->findChild<QWidget*>(u"sectionShortcuts"_s));
    }

    // Turning the hint off shows its sentence at once, but nothing reaches the host or the
    // controller before the save button; the draft survives switching categories.
    void hintSwitchFollowsTheDraftUntilSaved() {
        SettingsFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.text(u"settingsSubtitle"_s), u"设置与历史记录保存在本机。"_s);
        QCOMPARE(f.text(u"settingsFooter"_s), u"Lumo · 本地优先"_s);
        f.channel.calls.clear();
        f.find(u"hintSwitch"_s)->click();
        f.settle();
        QCOMPARE(f.text(u"hintOffLine"_s),
                 u"快捷功能提示将长期关闭。打开上方开关并保存，即可恢复。"_s);
        QVERIFY(!f.find<QWidget>(u"hintModifier"_s));
        QVERIFY(!f.page->draft().hintEnabled);
        QVERIFY(f.desktop->preferences().hintEnabled);
        QVERIFY(f.channel.calls.isEmpty());

        f.find(u"settingsNav-startup"_s)->click();
        f.settle();
        f.find(u"settingsNav-general"_s)->click();
        f.settle();
        QVERIFY(!f.find<lumo::GlassSwitch>(u"hintSwitch"_s)->isChecked());

        QVERIFY(f.runClick(u"saveShortcuts"_s));
        QVERIFY(!f.desktop->preferences().hintEnabled);
        bool hintSent = false;
        for (const auto& [method, argument] : f.channel.calls) {
            hintSent = hintSent || method == u"setHint"_s;
        }
        QVERIFY(hintSent);
        QCOMPARE(f.page->result(), std::optional<QString>(u"快捷提示与窗口设置已保存并生效"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"快捷提示与窗口设置已保存并生效"_s));
        // The stored preferences carry the change.
        const auto stored = lumo::waitFor(f.store->setting(u"desktop"_s));
        QVERIFY(stored && stored->contains(u"\"hintEnabled\":false"_s));
    }

    // A change made by keyboard updates the view in place: the control that made it is still the
    // same object, still shown, and keeps the keyboard focus.
    void keyboardChangesKeepTheFocus_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("editor"); // the shortcut editor holding the control, or none
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::newRow("hint switch")
            << QString() << QString() << u"hintSwitch"_s << int(Qt::Key_Space);
        QTest::newRow("tray switch")
            << QString() << QString() << u"closeToTraySwitch"_s << int(Qt::Key_Space);
        QTest::newRow("hint key") << QString() << QString() << u"hintModifier"_s
                                  << int(Qt::Key_Down);
        QTest::newRow("pause key chip")
            << QString() << u"editorHintDismiss"_s << u"shortcutChip-Alt"_s << int(Qt::Key_Space);
        QTest::newRow("pause key")
            << QString() << u"editorHintDismiss"_s << u"shortcutKey"_s << int(Qt::Key_Down);
        QTest::newRow("quick bar switch")
            << u"clipboard"_s << QString() << u"quickSwitch"_s << int(Qt::Key_Space);
        QTest::newRow("quick bar key")
            << u"clipboard"_s << u"editorQuick"_s << u"shortcutKey"_s << int(Qt::Key_Down);
        QTest::newRow("screenshot switch")
            << u"screenshot"_s << QString() << u"screenshotSwitch"_s << int(Qt::Key_Space);
        QTest::newRow("notepad chip")
            << u"notepad"_s << u"editorNotepad"_s << u"shortcutChip-Win"_s << int(Qt::Key_Space);
    }
    void keyboardChangesKeepTheFocus() {
        QFETCH(QString, module);
        QFETCH(QString, editor);
        QFETCH(QString, control);
        QFETCH(int, key);
        SettingsFixture f;
        QVERIFY(f.open(module));
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QWidget* holder = editor.isEmpty() ? f.page : f.find<QWidget>(editor);
        QVERIFY(holder);
        QWidget* widget = holder->findChild<QWidget*>(control);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        const lumo::DesktopPreferences before = f.page->draft();

        QTest::keyClick(widget, Qt::Key(key));
        f.settle();
        QVERIFY(!(f.page->draft() == before));
        QVERIFY(f.desktop->preferences() == before);
        QCOMPARE(QApplication::focusWidget(), widget);
        QVERIFY(widget->hasFocus());
        QVERIFY(widget->isVisibleTo(f.page));
        QCOMPARE(holder->findChild<QWidget*>(control), widget);

        // And back: the draft follows again, the focus stays.
        QTest::keyClick(widget, key == Qt::Key_Down ? Qt::Key_Up : Qt::Key(key));
        f.settle();
        QVERIFY(f.page->draft() == before);
        QCOMPARE(QApplication::focusWidget(), widget);
    }

    // A save started by keyboard: the result shows above, the button keeps the focus.
    void keyboardSaveKeepsTheFocus() {
        SettingsFixture f;
        QVERIFY(f.open());
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        auto* save = f.find<QPushButton>(u"saveShortcuts"_s);
        QVERIFY(save);
        save->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(save->hasFocus());
        QSignalSpy finished(f.page, &lumo::SettingsPage::actionFinished);
        QTest::keyClick(save, Qt::Key_Space);
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"快捷提示与窗口设置已保存并生效"_s));
        QCOMPARE(f.text(u"settingsResult"_s), u"快捷提示与窗口设置已保存并生效"_s);
        QCOMPARE(f.find<QPushButton>(u"saveShortcuts"_s), save);
        QTRY_COMPARE(QApplication::focusWidget(), save);
    }

    // A shortcut with Shift alone is refused by the controller: the failure dialog shows its
    // sentence, and the draft stays as edited.
    void refusedShortcutKeepsTheDraft() {
        SettingsFixture f;
        QVERIFY(f.open(u"clipboard"_s));
        auto* editor = f.find<lumo::ShortcutEditor>(u"editorQuick"_s);
        QVERIFY(editor);
        editor->chip(u"Alt"_s)->click(); // Alt + Shift + C → Shift + C
        f.settle();
        QCOMPARE(f.page->draft().quick.label(), u"Shift + C"_s);
        QVERIFY(f.runClick(u"saveQuickBar"_s));
        QVERIFY(f.page->resultFailed());
        QCOMPARE(f.takeDialog(),
                 qMakePair(u"操作未完成"_s, u"快捷键需要包含 Ctrl、Alt 或 Win / Command"_s));
        QCOMPARE(f.page->draft().quick.label(), u"Shift + C"_s);
        QCOMPARE(f.desktop->preferences().quick.label(), u"Alt + Shift + C"_s);

        // The key drop-down changes only the key.
        auto* again = f.find<lumo::ShortcutEditor>(u"editorQuick"_s);
        again->chip(u"Ctrl"_s)->click();
        f.settle();
        auto* key = f.find<lumo::ShortcutEditor>(u"editorQuick"_s)->keyBox();
        key->setCurrentText(u"F5"_s);
        Q_EMIT key->activated(key->currentIndex());
        f.settle();
        QCOMPARE(f.page->draft().quick.label(), u"Ctrl + Shift + F5"_s);
    }

    void hostFailureShowsTheHostsSentence() {
        SettingsFixture f;
        QVERIFY(f.open());
        f.channel.setReply(u"setHotkeys"_s,
                           lumo::ChannelReply::error(u"hotkey_conflict"_s, u"快捷键已被占用"_s));
        QVERIFY(f.runClick(u"saveShortcuts"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"操作未完成"_s, u"快捷键已被占用"_s));
        f.settle();
        QCOMPARE(f.text(u"settingsResult"_s), u"快捷键已被占用"_s);
    }

    void startupSwitchesCallTheHost() {
        SettingsFixture f;
        f.channel.setReply(u"startupInfo"_s, lumo::ChannelReply::success(
                                                 QVariantMap{{u"enabled"_s, true},
                                                             {u"registered"_s, true},
                                                             {u"blocked"_s, false},
                                                             {u"target"_s, u"/usr/bin/lumo"_s},
                                                             {u"showOnLogin"_s, false}}));
        QVERIFY(f.open());
        f.find(u"settingsNav-startup"_s)->click();
        f.settle();
        QVERIFY(f.runClick(u"startupSwitch"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"已开启开机自动启动"_s));
        QVariant sent;
        for (const auto& [method, argument] : f.channel.calls) {
            if (method == u"startupSet"_s) {
                sent = argument;
            }
        }
        QCOMPARE(sent.toMap().value(u"enabled"_s), QVariant(true));
        f.settle();
        QCOMPARE(f.text(u"startupStatus"_s), u"系统启动项：已启用"_s);
        QCOMPARE(f.text(u"startupTarget"_s), u"启动目标：/usr/bin/lumo"_s);

        // The host keeps the entry on although the user switched it off: refused.
        QVERIFY(f.runClick(u"startupSwitch"_s));
        QCOMPARE(f.takeDialog(),
                 qMakePair(u"操作未完成"_s, u"系统未启用此设置，请检查系统登录项权限"_s));
    }

    void choosingTheCurrentDirectoryMovesNothing() {
        SettingsFixture f;
        QVERIFY(f.open());
        f.find(u"settingsNav-storage"_s)->click();
        f.settle();
        const QString before = f.store->path();
        f.folder = f.dir.filePath(u"data/../data/"_s);
        QVERIFY(f.runClick(u"changeDataDirectory"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"已经在使用这个目录"_s));
        QCOMPARE(f.store->path(), before);
        QVERIFY(!QFile::exists(f.dir.filePath(u"storage-location.json"_s)));
    }

    // After the move the recorded location names the copy, and opening it as the next start
    // does finds every clip there.
    void relocationThenRestartFindsTheData() {
        SettingsFixture f;
        for (int i = 0; i < 5; ++i) {
            lumo::waitFor(f.store->save(std::nullopt, u"记录 %1"_s.arg(i)));
        }
        const auto before = lumo::test::clipRows(*f.store);
        QVERIFY(f.open());
        f.find(u"settingsNav-storage"_s)->click();
        f.settle();
        f.folder = f.dir.filePath(u"moved/here"_s);
        QVERIFY(f.runClick(u"changeDataDirectory"_s));
        QCOMPARE(
            f.takeDialog(),
            qMakePair(u"设置结果"_s,
                      u"Lumo 数据目录已切换。原目录保留迁移前的数据副本，新记录写入新目录。"_s));
        const QString target = f.dir.filePath(u"moved/here/tessaly.sqlite"_s);
        QCOMPARE(QFileInfo(f.store->path()).absoluteFilePath(),
                 QFileInfo(target).absoluteFilePath());
        f.settle();
        QCOMPARE(f.text(u"dataDirectory"_s),
                 QDir::toNativeSeparators(QFileInfo(target).absolutePath()));

        const auto config = lumo::waitFor(lumo::StorageLocation(f.dir.path()).read());
        QVERIFY(config);
        QCOMPARE(QFileInfo(config->path).absoluteFilePath(), QFileInfo(target).absoluteFilePath());
        auto restarted = lumo::waitFor(lumo::ClipStore::open(config->path));
        QCOMPARE(lumo::test::clipRows(*restarted), before);
        lumo::waitFor(restarted->close());
    }

    void folderThatCannotBeUsedChangesNothing() {
        SettingsFixture f;
        QVERIFY(f.open());
        f.find(u"settingsNav-storage"_s)->click();
        f.settle();
        // A file where the directory should be.
        const QString blocker = f.dir.filePath(u"blocker"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString before = f.store->path();
        f.folder = blocker + u"/inside"_s;
        QVERIFY(f.runClick(u"changeDataDirectory"_s));
        const auto shown = f.takeDialog();
        QCOMPARE(shown.first, u"操作未完成"_s);
        QVERIFY2(!shown.second.isEmpty(), qPrintable(shown.second));
        QCOMPARE(f.store->path(), before);
        QVERIFY(!QFile::exists(f.dir.filePath(u"storage-location.json"_s)));
    }

    void cancelledDialogsShowNothing_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("button");
        QTest::newRow("folder") << u"storage"_s << u"changeDataDirectory"_s;
        QTest::newRow("import") << u"storage"_s << u"importBackup"_s;
        QTest::newRow("export") << u"storage"_s << u"exportBackup"_s;
    }
    void cancelledDialogsShowNothing() {
        QFETCH(QString, category);
        QFETCH(QString, button);
        SettingsFixture f;
        QVERIFY(f.open());
        f.find(u"settingsNav-"_s + category)->click();
        f.settle();
        QVERIFY(f.runClick(button));
        QCOMPARE(f.dialogsOpened, 1);
        QVERIFY(!f.page->result());
        QTest::qWait(100);
        QVERIFY(!lumo::GlassDialog::active());
    }

    // Export, then import into a fresh data directory: the same clips and notes, and the
    // backup file is the user's alone.
    void exportThenImportGivesTheSameClipsAndNotes() {
        QTemporaryDir out;
        const QString backup = out.filePath(u"backup.json"_s);
        QList<std::tuple<QString, bool, qint64>> exported;
        QStringList notes;
        {
            SettingsFixture f;
            lumo::waitFor(f.store->save(std::nullopt, u"第一条"_s));
            const QString link =
                lumo::waitFor(f.store->save(std::nullopt, u"https://example.com"_s));
            lumo::waitFor(f.store->save(QByteArray("\x89PNG fake", 9), std::nullopt));
            lumo::waitFor(f.store->modify(link, false, true));
            addNote(*f.store, u"n1"_s, u"笔记正文"_s);
            exported = lumo::test::clipRows(*f.store);
            notes = noteRows(*f.store);
            QVERIFY(f.open());
            f.find(u"settingsNav-storage"_s)->click();
            f.settle();
            f.savePath = backup;
            QVERIFY(f.runClick(u"exportBackup"_s));
            QCOMPARE(
                f.takeDialog(),
                qMakePair(u"设置结果"_s, u"备份已导出，包含剪贴板记录和记事本笔记及历史版本。"_s));
            QCOMPARE(f.proposedNames.size(), 1);
            QVERIFY2(
                QRegularExpression(u"^Lumo-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.json$"_s)
                    .match(f.proposedNames.first())
                    .hasMatch(),
                qPrintable(f.proposedNames.first()));
        }
        QFile file(backup);
        QVERIFY(file.exists());
#if !defined(Q_OS_WIN) // Windows files carry no mode bits
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif

        SettingsFixture fresh;
        QVERIFY(fresh.open());
        fresh.find(u"settingsNav-storage"_s)->click();
        fresh.settle();
        fresh.openedFile = lumo::SettingsPage::PickedFile{backup, QFileInfo(backup).size()};
        QVERIFY(fresh.runClick(u"importBackup"_s));
        QCOMPARE(fresh.takeDialog(),
                 qMakePair(u"设置结果"_s, u"已合并 4 条内容，原有收藏和较新的笔记保留。"_s));
        QCOMPARE(lumo::test::clipRows(*fresh.store), exported);
        QCOMPARE(noteRows(*fresh.store), notes);
        fresh.settle();
        QVERIFY(fresh.text(u"usageClips"_s).startsWith(u"剪切板：3 条 · 内容约"_s));
        QVERIFY(fresh.text(u"usageNotes"_s).startsWith(u"记事本：1 篇"_s));
    }

    void refusedBackupsChangeNothing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("reported");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a Lumo backup")
            << QByteArray(R"({"app":"other","version":2,"clips":[]})") << qint64(-1)
            << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
        QTest::newRow("newer version")
            << QByteArray(R"({"app":"lumoC","version":3,"clips":[]})") << qint64(-1)
            << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
        QTest::newRow("cut short")
            << QByteArray(R"({"app":"lumoC","version":2,"clips":[{"kind":"text"}]})").left(40)
            << qint64(-1) << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
        QTest::newRow("number beyond a double")
            << QByteArray(R"({"app":"lumoC","version":1,"clips":[],"x":1e400})") << qint64(-1)
            << u"不是支持的 Lumo / lumoC / Tessaly 备份文件"_s;
        QTest::newRow("too large by the picker")
            << QByteArray(R"({"app":"lumoC","version":1,"clips":[]})") << qint64(268'435'457)
            << u"备份文件超过 256 MB"_s;
    }
    void refusedBackupsChangeNothing() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, reported);
        QFETCH(QString, message);
        SettingsFixture f;
        lumo::waitFor(f.store->save(std::nullopt, u"原有记录"_s));
        const auto before = lumo::test::clipRows(*f.store);
        const QString path = f.dir.filePath(u"candidate.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(f.open());
        f.find(u"settingsNav-storage"_s)->click();
        f.settle();
        f.openedFile = lumo::SettingsPage::PickedFile{path, reported};
        QVERIFY(f.runClick(u"importBackup"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"操作未完成"_s, message));
        QCOMPARE(lumo::test::clipRows(*f.store), before);
    }

    void importFileOverTheLimitIsRefused() {
        SettingsFixture f;
        const QString path = f.dir.filePath(u"big.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(268'435'457));
        file.close();
        QVERIFY(f.open());
        f.find(u"settingsNav-storage"_s)->click();
        f.settle();
        // The picker says nothing about the size; the file's length decides.
        f.openedFile = lumo::SettingsPage::PickedFile{path, -1};
        QVERIFY(f.runClick(u"importBackup"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"操作未完成"_s, u"备份文件超过 256 MB"_s));
    }

    void busyPageIgnoresInput() {
        SettingsFixture f;
        QVERIFY(f.open());
        f.find(u"settingsNav-storage"_s)->click();
        f.settle();
        // The folder picker never answers while the test looks.
        bool answered = false;
        auto dialogs = f.dialogs();
        dialogs.pickFolder = [&answered](QWidget*, QString,
                                         QString) -> lumo::Task<std::optional<QString>> {
            auto waiting = QCoro::sleepFor(std::chrono::milliseconds(300));
            co_await waiting;
            answered = true;
            co_return std::nullopt;
        };
        f.page->setDialogs(dialogs);
        f.find(u"changeDataDirectory"_s)->click();
        QVERIFY(f.page->busy());
        f.settle();
        QVERIFY(f.find<QProgressBar>(u"settingsProgress"_s));
        // Clicks are eaten while busy, also those that need no runner.
        QTest::mouseClick(f.find(u"settingsNav-privacy"_s), Qt::LeftButton);
        QCOMPARE(f.page->category(), u"storage"_s);
        QVERIFY(
            !f.page->runAction([]() -> lumo::Task<std::optional<QString>> { co_return u"x"_s; }));
        QTRY_VERIFY(answered);
        QTRY_VERIFY(!f.page->busy());
        QTest::mouseClick(f.find(u"settingsNav-privacy"_s), Qt::LeftButton);
        QCOMPARE(f.page->category(), u"privacy"_s);
    }

    void spaceUsageAndCounters() {
        SettingsFixture f;
        lumo::waitFor(f.store->save(std::nullopt, u"abcd"_s));
        lumo::waitFor(f.store->setSetting(u"usage.counters.v1"_s,
                                          u"{\"clipboard\":12,\"screenshot\":3,\"notepad\":2}"_s));
        QVERIFY(f.open());
        f.find(u"settingsNav-storage"_s)->click();
        f.settle();
        QCOMPARE(f.text(u"usageClips"_s), u"剪切板：1 条 · 内容约 4 B"_s);
        QCOMPARE(f.text(u"usageNotes"_s), u"记事本：0 篇 · 正文和历史约 0 B"_s);
        QVERIFY(f.text(u"usageDatabase"_s).startsWith(u"当前数据库文件："_s));
        f.find(u"settingsNav-privacy"_s)->click();
        f.settle();
        QCOMPARE(f.text(u"countersCaptures"_s), u"剪贴板收集 12 次 · 截图 3 次"_s);
        QCOMPARE(f.text(u"countersFeatures"_s), u"翻译 0 次 · 记事本打开 2 次"_s);
        f.find(u"settingsNav-updates"_s)->click();
        f.settle();
        QVERIFY(f.text(u"versionLine"_s).startsWith(u"当前版本："_s));
    }

    // What the update check found, as the result dialog says it, and whether the install button
    // is offered for it.
    void updateCheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("installOffered");
        const QByteArray release =
            R"("version":"0.9.10","url":"https://127.0.0.1/p.tar.gz","sha256":"ab","notes":"修复")";
        QTest::newRow("none published") << 200 << QByteArray(R"({"data":null})") << u"设置结果"_s
                                        << u"当前平台尚未发布更新包"_s << false;
        QTest::newRow("same build") << 200 << (R"({"data":{)" + release + R"(,"build":25}})")
                                    << u"设置结果"_s << u"当前已是最新版本"_s << false;
        QTest::newRow("older build") << 200 << (R"({"data":{)" + release + R"(,"build":3}})")
                                     << u"设置结果"_s << u"当前已是最新版本"_s << false;
        QTest::newRow("newer build") << 200 << (R"({"data":{)" + release + R"(,"build":26}})")
                                     << u"设置结果"_s << u"发现新版本 0.9.10+26\n修复"_s << true;
        QTest::newRow("service error")
            << 503 << QByteArray(R"({"error":{"code":"DOWN","message":"服务维护中"}})")
            << u"操作未完成"_s << u"服务维护中"_s << false;
        QTest::newRow("bad record") << 200 << (R"({"data":{)" + release + R"(,"build":"26"}})")
                                    << u"操作未完成"_s << u"更新信息格式不兼容"_s << false;
    }
    void updateCheck() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, installOffered);
        SettingsFixture f;
        f.accountService.enqueue(ScriptedAnswer::json(status, answer));
        QVERIFY(f.open());
        f.find(u"settingsNav-updates"_s)->click();
        f.settle();
        QCOMPARE(f.text(u"versionLine"_s), u"当前版本：0.9.9+25"_s);
        QVERIFY(!f.find(u"installUpdate"_s));
        QVERIFY(f.runClick(u"checkForUpdates"_s));
        QCOMPARE(f.takeDialog(), qMakePair(title, text));
        f.settle();
        QCOMPARE(f.find(u"installUpdate"_s) != nullptr, installOffered);
        QCOMPARE(f.accountService.requests().size(), 1);
    }

    // The install refuses a release that does not come from the update host over https, and the
    // program keeps running.
    void installRefusesAnUncheckedRelease() {
        SettingsFixture f;
        int exits = 0;
        f.desktop->setExitHandler([&exits](int) { ++exits; });
        f.accountService.enqueue(ScriptedAnswer::json(
            200, R"({"data":{"version":"0.9.10","url":"http://127.0.0.1/p.tar.gz",)"
                 R"("sha256":"00","notes":"","build":26}})"));
        QVERIFY(f.open());
        f.find(u"settingsNav-updates"_s)->click();
        f.settle();
        QVERIFY(f.runClick(u"checkForUpdates"_s));
        f.takeDialog();
        f.settle();
        QVERIFY(f.runClick(u"installUpdate"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"操作未完成"_s, u"更新清单未通过安全检查"_s));
        QCOMPARE(exits, 0);
        QVERIFY(f.page->release());
        QCOMPARE(f.page->release()->build, 26);
    }

    // ---- module views ----

    void moduleViewOfADisabledModule() {
        SettingsFixture f;
        lumo::waitFor(f.extensions->setState(u"clipboard"_s, false, true));
        lumo::waitFor(f.extensions->setState(u"notepad"_s, false, true));
        {
            QVERIFY(f.open(u"clipboard"_s));
            QCOMPARE(f.text(u"settingsTitle"_s), u"剪贴板设置"_s);
            QCOMPARE(f.text(u"settingsSubtitle"_s),
                     u"插件当前未启用；仍可修改并保存设置，启用后生效。"_s);
            QVERIFY(!f.page->findChild<QWidget*>(u"settingsNavigation"_s));
            QVERIFY(f.runClick(u"saveQuickBar"_s));
            QCOMPARE(f.takeDialog(),
                     qMakePair(u"设置结果"_s, u"底部快捷栏快捷键已保存，启用插件后生效"_s));
        }
        delete f.page;
        f.page = nullptr;
        delete f.window->layout();
        QVERIFY(f.open(u"notepad"_s));
        QCOMPARE(f.text(u"settingsTitle"_s), u"记事本设置"_s);
        QVERIFY(!f.find(u"openNotepad"_s)->isEnabled());
        QTest::mouseClick(f.find(u"openNotepad"_s), Qt::LeftButton);
        QCOMPARE(f.notepadOpened, 0);
        lumo::waitFor(f.extensions->setState(u"notepad"_s, true, true));
        f.settle();
        QCOMPARE(f.text(u"settingsSubtitle"_s), u"插件已启用，保存后设置立即生效。"_s);
        f.find(u"openNotepad"_s)->click();
        QCOMPARE(f.notepadOpened, 1);
    }

    void captureButtonsFollowTheModules_data() {
        QTest::addColumn<bool>("translation");
        QTest::newRow("translation off") << false;
        QTest::newRow("translation on") << true;
    }
    void captureButtonsFollowTheModules() {
        QFETCH(bool, translation);
        SettingsFixture f;
        int captures = 0;
        int translated = 0;
        for (const auto& manifest : lumo::builtinPluginManifests()) {
            lumo::PluginHandlers handlers;
            for (const auto& command : manifest.commands()) {
                const QString id = command.id();
                handlers[id] = [&captures, &translated, id]() -> lumo::Task<> {
                    if (id == u"capture"_s) {
                        ++captures;
                    } else if (id == u"captureAndTranslate"_s) {
                        ++translated;
                    }
                    co_return;
                };
            }
            f.registry->registerPlugin(manifest, handlers);
        }
        lumo::waitFor(f.extensions->installLocalPackage([] {
            QFile package(lumo::test::sourcePath(u"assets/extensions/screenshot.lumoc-ext"_s));
            return package.open(QIODevice::ReadOnly) ? package.readAll() : QByteArray();
        }()));
        lumo::waitFor(f.extensions->setState(u"screenshot"_s, true, true));
        lumo::waitFor(f.extensions->setState(u"translation"_s, translation, true));
        QVERIFY(f.open(u"screenshot"_s));
        auto* both = f.find(u"captureTranslate"_s);
        QCOMPARE(both->isEnabled(), translation);
        QTest::mouseClick(both, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(translated, translation ? 1 : 0);
        f.find(u"captureNow"_s)->click();
        QTRY_COMPARE(captures, 1);
        // Neither goes through the action runner.
        QVERIFY(!f.page->result());
    }

    void pauseSwitchCallsBack() {
        SettingsFixture f;
        QVERIFY(f.open(u"clipboard"_s));
        QVERIFY(!f.find<lumo::GlassSwitch>(u"pauseSwitch"_s)->isChecked());
        QVERIFY(f.runClick(u"pauseSwitch"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"剪切板记录已暂停"_s));
        QCOMPARE(f.pauseCallbacks, QList<bool>{true});
        QVERIFY(lumo::waitFor(f.store->paused()));
        f.settle();
        QVERIFY(f.find<lumo::GlassSwitch>(u"pauseSwitch"_s)->isChecked());
        QVERIFY(f.runClick(u"pauseSwitch"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"剪切板记录已恢复"_s));
        QCOMPARE(f.pauseCallbacks, (QList<bool>{true, false}));
    }

    // A period that deletes records asks first; confirmed, it purges, reports the count, and
    // the record count on the page follows.
    void retentionReportsThePurge() {
        SettingsFixture f;
        lumo::test::addOldClips(*f.store, 3, 400);
        lumo::waitFor(f.store->save(std::nullopt, u"new"_s));
        QVERIFY(f.open(u"clipboard"_s));
        QCOMPARE(f.find<QComboBox>(u"retentionChoice"_s)->currentData(), QVariant(0));
        QVERIFY(f.text(u"clipUsage"_s).startsWith(u"当前 4 条"_s));
        QSignalSpy finished(f.page, &lumo::SettingsPage::actionFinished);
        QVERIFY(choose(f.find<QComboBox>(u"retentionChoice"_s), 365));
        QTRY_VERIFY(lumo::GlassDialog::active());
        QCOMPARE(lumo::GlassDialog::active()->title(), u"缩短保存期限"_s);
        QVERIFY(lumo::GlassDialog::active()->message().contains(u"将立即删除 3 条"_s));
        QVERIFY(lumo::test::answerDialog(u"删除并保存"_s));
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.takeDialog(),
                 qMakePair(u"设置结果"_s, u"已设置为一年，已清理 3 条过期记录。"_s));
        f.settle();
        QCOMPARE(f.find<QComboBox>(u"retentionChoice"_s)->currentData(), QVariant(365));
        QCOMPARE(lumo::test::clipRows(*f.store).size(), 1);
        QVERIFY2(f.text(u"clipUsage"_s).startsWith(u"当前 1 条"_s),
                 qPrintable(f.text(u"clipUsage"_s)));
    }

    // Cancelling the question leaves the database as it was and the drop-down on the stored
    // period; a period that deletes nothing needs no question.
    void shorterRetentionCancelledChangesNothing() {
        SettingsFixture f;
        lumo::test::addOldClips(*f.store, 2, 2);
        lumo::waitFor(f.store->setRetentionDays(7));
        QVERIFY(f.open(u"clipboard"_s));
        const auto rows = lumo::test::clipRows(*f.store);
        QCOMPARE(rows.size(), 2);
        QSignalSpy finished(f.page, &lumo::SettingsPage::actionFinished);
        QVERIFY(choose(f.find<QComboBox>(u"retentionChoice"_s), 1));
        QTRY_VERIFY(lumo::GlassDialog::active());
        QVERIFY(lumo::GlassDialog::active()->message().contains(u"将立即删除 2 条"_s));
        QVERIFY(lumo::test::answerDialog(u"取消"_s));
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        QVERIFY(!f.page->result());
        QTest::qWait(100);
        QVERIFY(!lumo::GlassDialog::active());
        f.settle();
        QCOMPARE(f.find<QComboBox>(u"retentionChoice"_s)->currentData(), QVariant(7));
        QCOMPARE(lumo::waitFor(f.store->setting(u"retentionDays"_s)),
                 std::optional<QString>(u"7"_s));
        QCOMPARE(lumo::test::clipRows(*f.store), rows);
        QCOMPARE(lumo::waitFor(f.store->exclusive([](SQLite::Database& db) {
                     return db
                         .execAndGet("SELECT COUNT(*) FROM changes WHERE operation = "
                                     "'delete'")
                         .getInt();
                 })),
                 0);

        // Three days purge nothing: set at once.
        QVERIFY(choose(f.find<QComboBox>(u"retentionChoice"_s), 3));
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.takeDialog(),
                 qMakePair(u"设置结果"_s, u"已设置为3 天，已清理 0 条过期记录。"_s));
        QCOMPARE(lumo::waitFor(f.store->retentionDays()), 3);
        QCOMPARE(lumo::test::clipRows(*f.store), rows);
    }

    // Paused for this boot: the resume button stands at its own width, as the other buttons do,
    // and resumes.
    void resumeHintButton() {
        SettingsFixture f;
        lumo::waitFor(f.desktop->pauseHintForBoot());
        QVERIFY(f.open());
        auto* resume = f.find<QPushButton>(u"resumeHint"_s);
        QVERIFY(resume);
        auto* card = f.page->findChild<QWidget*>(u"sectionShortcuts"_s);
        QVERIFY(resume->width() <= resume->sizeHint().width() + 2);
        QVERIFY(resume->width() < card->width() / 2);
        QVERIFY(f.runClick(u"resumeHint"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"快捷功能提示已恢复。"_s));
        QVERIFY(!f.desktop->hintPausedForBoot());
    }

    void translationSourceAndDialogs() {
        SettingsFixture f;
        QVERIFY(f.open(u"translation"_s));
        QSignalSpy finished(f.page, &lumo::SettingsPage::actionFinished);
        QVERIFY(choose(f.find<QComboBox>(u"translationSource"_s), u"baidu"_s));
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"翻译来源已保存"_s));
        QCOMPARE(f.extensions->translationSource(), u"baidu"_s);

        // Closed without saving: nothing changes and no dialog shows.
        f.chatSaved = false;
        QVERIFY(f.runClick(u"configureChat"_s));
        QVERIFY(!f.page->result());
        QTest::qWait(100);
        QVERIFY(!lumo::GlassDialog::active());
        QCOMPARE(f.extensions->translationSource(), u"baidu"_s);

        f.chatSaved = true;
        QVERIFY(f.runClick(u"configureChat"_s));
        QCOMPARE(f.takeDialog(), qMakePair(u"设置结果"_s, u"大模型 API 设置已保存"_s));
        QCOMPARE(f.extensions->translationSource(), u"own"_s);
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
