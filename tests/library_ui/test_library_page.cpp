#include "app/core/action_runner.h"
#include "app/extensions/extension_controller.h"
#include "app/library/clipboard_capture.h"
#include "app/library/ui/clip_card_delegate.h"
#include "app/library/ui/clip_grid_view.h"
#include "app/library/ui/clip_list_model.h"
#include "app/library/ui/clip_thumbnails.h"
#include "app/library/ui/clipboard_page.h"
#include "app/shell/ui/lumo_shell.h"
#include "tests/library_ui/page_fixture.h"
#include "tests/support/test_images.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::Clip;
using lumo::ClipboardPage;
using lumo::LibraryPage;
using lumo::test::insertClips;
using lumo::test::PageFixture;

namespace {

ClipboardPage* openClipboard(PageFixture& f) {
    f.page->selectSection(u"clipboard"_s);
    return f.page->clipboardPage();
}

QString footer(ClipboardPage* page) {
    return page->findChild<QLabel*>(u"clipboardFooter"_s)->text();
}

QString emptyHeading(ClipboardPage* page) {
    return page->findChild<QLabel*>(u"clipboardEmptyHeading"_s)->text();
}

bool showsEmptyNotice(ClipboardPage* page) {
    auto* body = page->grid()->parentWidget();
    auto* stack = qobject_cast<QStackedWidget*>(body);
    return stack && stack->currentIndex() == 1;
}

QStringList shownTexts(ClipboardPage* page) {
    QStringList texts;
    for (const Clip& clip : page->model()->clips()) {
        texts << clip.text;
    }
    return texts;
}

// Waits until the runner of the page is idle again.
bool settle(LibraryPage* page) {
    return QTest::qWaitFor([page] { return !page->runner().busy(); });
}

} // namespace

class TestLibraryPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->clear(); }

    void footerCountsTheCardsShown_data() {
        QTest::addColumn<int>("clips");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("expected");
        QTest::newRow("499") << 499 << false << u"● 本地存储   ·   499 条   ·   自动记录中"_s;
        QTest::newRow("500") << 500 << false
                             << u"● 本地存储   ·   500 条（最近 500 条）   ·   自动记录中"_s;
        QTest::newRow("600 paused")
            << 600 << true << u"● 本地存储   ·   500 条（最近 500 条）   ·   自动记录已暂停"_s;
    }
    void footerCountsTheCardsShown() {
        QFETCH(int, clips);
        QFETCH(bool, paused);
        QFETCH(QString, expected);
        PageFixture f;
        insertClips(*f.store, clips, u"text"_s, u"条目 "_s);
        lumo::waitFor(f.store->setPaused(paused));
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QVERIFY(page);
        QTRY_COMPARE(footer(page), expected);
        QCOMPARE(page->model()->rowCount(), std::min(clips, 500));
    }

    void emptyStatesNameTheReason() {
        PageFixture f;
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_VERIFY(showsEmptyNotice(page));
        QCOMPARE(emptyHeading(page), u"从第一次复制开始"_s);

        // Deleting the last shown clip under a query shows the no-match heading.
        insertClips(*f.store, 1, u"text"_s, u"会议纪要 "_s);
        page->searchField()->insert(u"会议"_s);
        QTRY_COMPARE(page->model()->rowCount(), 1);
        QVERIFY(!showsEmptyNotice(page));
        f.page->runner().run([&f] { return f.page->change(f.page->clips().first(), true); });
        QVERIFY(settle(f.page));
        QTRY_VERIFY(showsEmptyNotice(page));
        QCOMPARE(emptyHeading(page), u"没有找到匹配的记录"_s);
    }

    void filterChipsSelectWhatIsShown() {
        PageFixture f;
        insertClips(*f.store, 3, u"text"_s, u"文字 "_s, 1'700'000'000'000);
        insertClips(*f.store, 2, u"image"_s, u"png-bytes-"_s, 1'700'000'001'000);
        insertClips(*f.store, 1, u"link"_s, u"https://example.com/"_s, 1'700'000'002'000, true);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 6);

        page->findChild<QAbstractButton*>(u"filter-image"_s)->click();
        QTRY_COMPARE(page->model()->rowCount(), 2);
        for (const Clip& clip : page->model()->clips()) {
            QCOMPARE(clip.kind, u"image"_s);
        }
        page->findChild<QAbstractButton*>(u"filter-favorite"_s)->click();
        QTRY_COMPARE(page->model()->rowCount(), 1);
        QCOMPARE(page->model()->clipAt(0).kind, u"link"_s);
        QCOMPARE(f.page->filter(), u"favorite"_s);
        page->findChild<QAbstractButton*>(u"filter-all"_s)->click();
        QTRY_COMPARE(page->model()->rowCount(), 6);
    }

    void imageFilterLooksOnlyAmongTheRecentList() {
        PageFixture f;
        insertClips(*f.store, 3, u"image"_s, u"old-image-"_s, 1'600'000'000'000);
        insertClips(*f.store, 501, u"text"_s, u"newer "_s, 1'700'000'000'000);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 500);
        page->findChild<QAbstractButton*>(u"filter-image"_s)->click();
        QTRY_VERIFY(showsEmptyNotice(page));
        QCOMPARE(page->model()->rowCount(), 0);
    }

    void lastRefreshWinsWhileTypingFast() {
        PageFixture f;
        insertClips(*f.store, 300, u"text"_s, u"alpha "_s);
        insertClips(*f.store, 1, u"text"_s, u"alpha beta gamma "_s, 1'800'000'000'000);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 301);
        const quint64 before = f.page->refreshGeneration();
        // One refresh per keystroke; earlier ones may finish after later ones started.
        QTest::keyClicks(page->searchField(), u"alpha beta"_s);
        QCOMPARE(f.page->refreshGeneration(), before + 10);
        QTRY_COMPARE(shownTexts(page), QStringList{u"alpha beta gamma 0"_s});
        QTest::qWait(100);
        QCOMPARE(shownTexts(page), QStringList{u"alpha beta gamma 0"_s});
        QCOMPARE(f.page->query(), u"alpha beta"_s);
    }

    void unchangedRefreshRebuildsNothing() {
        PageFixture f;
        insertClips(*f.store, 500, u"text"_s, u"card "_s);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 500);
        QSignalSpy resets(page->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(f.page, &LibraryPage::clipsChanged);
        lumo::waitFor(f.page->refresh());
        lumo::waitFor(f.page->refresh());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 0);
        // A change of one favourite mark is a different list.
        lumo::waitFor(f.store->modify(f.page->clips().first().id, false, true));
        lumo::waitFor(f.page->refresh());
        QCOMPARE(resets.count(), 1);
        QVERIFY(page->model()->clipAt(0).favorite);
    }

    void copyPutsTheClipOnTheClipboard() {
        PageFixture f;
        insertClips(*f.store, 2, u"text"_s, u"复制我 "_s);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 2);
        QSignalSpy messages(f.page, &LibraryPage::messageShown);
        const Clip older = page->model()->clipAt(1);
        f.page->runner().run([&f, older] { return f.page->copy(older); });
        QVERIFY(settle(f.page));
        QCOMPARE(QGuiApplication::clipboard()->text(), older.text);
        QCOMPARE(f.page->clipboardCapture().lastFingerprint().value_or(QString()), older.id);
        QTRY_COMPARE(page->model()->clipAt(0).id, older.id); // touched, so it sorts first
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), u"已复制，可切换到目标应用粘贴"_s);
    }

    void copyOfADeletedClipFailsAndLeavesTheClipboard() {
        PageFixture f;
        insertClips(*f.store, 1, u"text"_s, u"将被删除 "_s);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 1);
        QGuiApplication::clipboard()->setText(u"原来的内容"_s);
        const Clip gone = page->model()->clipAt(0);
        // Another process deletes it meanwhile.
        lumo::waitFor(f.store->modify(gone.id, true, std::nullopt));
        QSignalSpy messages(f.page, &LibraryPage::messageShown);
        f.page->runner().run([&f, gone] { return f.page->copy(gone); });
        QVERIFY(settle(f.page));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), u"复制失败，请重试"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"原来的内容"_s);
    }

    void cardButtonsChangeTheClip() {
        PageFixture f;
        insertClips(*f.store, 2, u"text"_s, u"卡片 "_s);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 2);
        auto* grid = page->grid();
        const QModelIndex first = page->model()->index(0);
        const QRect card = grid->visualRect(first);
        const Clip clip = page->model()->clipAt(0);
        auto* delegate = page->delegate();

        // The star marks it as a favourite.
        const QPoint star =
            delegate->buttonRect(card, clip, lumo::ClipCardDelegate::Button::Star).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, star);
        QVERIFY(settle(f.page));
        QTRY_VERIFY(page->model()->clipAt(0).favorite);

        // The delete button removes it.
        const Clip marked = page->model()->clipAt(0);
        const QPoint remove =
            delegate->buttonRect(card, marked, lumo::ClipCardDelegate::Button::Delete).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, remove);
        QVERIFY(settle(f.page));
        QTRY_COMPARE(page->model()->rowCount(), 1);
        QVERIFY(page->model()->clipAt(0).id != marked.id);

        // A click elsewhere on the card copies it.
        const QModelIndex left = page->model()->index(0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(left).center());
        QVERIFY(settle(f.page));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), page->model()->clipAt(0).text);
    }

    void pauseButtonStoresTheFlag() {
        PageFixture f;
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        auto* pause = page->findChild<QAbstractButton*>(u"clipboardPause"_s);
        QTRY_COMPARE(pause->text(), u"暂停记录"_s);
        pause->click();
        QVERIFY(settle(f.page));
        QTRY_COMPARE(pause->text(), u"恢复记录"_s);
        QVERIFY(f.page->paused());
        QVERIFY(lumo::waitFor(f.store->paused()));
        QVERIFY(footer(page).endsWith(u"自动记录已暂停"_s));
    }

    void collectSavesWhatIsOnTheClipboardWhilePaused() {
        PageFixture f;
        lumo::waitFor(f.store->setPaused(true));
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_VERIFY(showsEmptyNotice(page));
        QGuiApplication::clipboard()->setText(u"手动收集的内容"_s);
        QTest::qWait(50);
        QCOMPARE(page->model()->rowCount(), 0); // paused: nothing recorded by itself
        QSignalSpy messages(f.page, &LibraryPage::messageShown);
        page->findChild<QAbstractButton*>(u"clipboardCollect"_s)->click();
        QTRY_COMPARE(page->model()->rowCount(), 1);
        QCOMPARE(page->model()->clipAt(0).text, u"手动收集的内容"_s);
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), u"已保存到本机"_s);
        QVERIFY(footer(page).endsWith(u"自动记录已暂停"_s));
    }

    void imageCardsShowThumbnailsOrTheBrokenIcon() {
        PageFixture f;
        const QByteArray png = lumo::test::solidPng(2048, 1536);
        const QString good = lumo::waitFor(f.store->save(png, std::nullopt));
        insertClips(*f.store, 1, u"image"_s, u"not an image "_s); // corrupt bytes
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 2);
        lumo::ClipThumbnails* thumbnails = f.page->thumbnails();
        const Clip goodClip = page->model()->clipAt(0);
        const Clip badClip = page->model()->clipAt(1);
        QCOMPARE(goodClip.id, good);
        QTRY_COMPARE(int(thumbnails->picture(goodClip).state),
                     int(lumo::ClipThumbnails::State::Ready));
        QCOMPARE(thumbnails->picture(goodClip).image.size(), QSize(512, 384));
        QTRY_COMPARE(int(thumbnails->picture(badClip).state),
                     int(lumo::ClipThumbnails::State::Broken));
    }

    void narrowLayoutKeepsTheSelection() {
        PageFixture f;
        QVERIFY(f.open());
        f.page->selectSection(u"clipboard"_s);
        auto* shell = f.page->shell();
        QVERIFY(!shell->narrow());
        QVERIFY(shell->findChild<QAbstractButton*>(u"nav-clipboard"_s)->isChecked());
        f.window->resize(600, 720);
        QTRY_VERIFY(shell->narrow());
        QVERIFY(shell->findChild<QAbstractButton*>(u"chip-clipboard"_s)->isVisible());
        QVERIFY(shell->findChild<QAbstractButton*>(u"chip-clipboard"_s)->isChecked());
        QCOMPARE(f.page->section(), u"clipboard"_s);
        QVERIFY(f.page->clipboardPage());
        // Choosing a chip selects its section.
        shell->findChild<QAbstractButton*>(u"chip-plugins"_s)->click();
        QCOMPARE(f.page->section(), u"plugins"_s);
        f.window->resize(1000, 720);
        QTRY_VERIFY(!shell->narrow());
        QVERIFY(shell->findChild<QAbstractButton*>(u"nav-plugins"_s)->isChecked());
    }

    void disabledClipboardShowsTheNotice() {
        PageFixture f;
        QVERIFY(f.open());
        lumo::waitFor(f.page->extensions().setState(u"clipboard"_s, false, true));
        f.page->selectSection(u"clipboard"_s);
        QVERIFY(!f.page->clipboardPage());
        auto* notice = f.page->findChild<QWidget*>(u"clipboardDisabled"_s);
        QVERIFY(notice);
        QCOMPARE(notice->findChild<QLabel*>(u"sectionLine"_s)->text(), u"剪贴板插件已停用"_s);
        auto* go = notice->findChild<QAbstractButton*>(u"sectionAction"_s);
        QCOMPARE(go->text(), u"前往插件中心"_s);
        go->click();
        QCOMPARE(f.page->section(), u"plugins"_s);
    }
};

QTEST_MAIN(TestLibraryPage)
#include "test_library_page.moc"
