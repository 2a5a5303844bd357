#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/ui/extensions_page.h"
#include "app/library/clipboard_capture.h"
#include "app/library/library_actions.h"
#include "app/library/ui/clip_card_delegate.h"
#include "app/library/ui/clip_grid_view.h"
#include "app/library/ui/clip_list_model.h"
#include "app/library/ui/clip_thumbnails.h"
#include "app/library/ui/clipboard_page.h"
#include "app/shell/ui/lumo_shell.h"
#include "tests/library_ui/page_fixture.h"
#include "tests/support/test_images.h"
#include "tests/support/test_paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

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

QByteArray colouredPng(int hue) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every card at least partly inside the grid's viewport shows its picture.
bool visibleCardsShowPictures(ClipboardPage* page, lumo::ClipThumbnails* thumbnails) {
    auto* grid = page->grid();
    int visible = 0;
    for (int row = 0; row < page->model()->rowCount(); ++row) {
        if (!grid->visualRect(page->model()->index(row)).intersects(grid->viewport()->rect())) {
            continue;
        }
        ++visible;
        if (thumbnails->picture(page->model()->clipAt(row)).state !=
            lumo::ClipThumbnails::State::Ready) {
            return false;
        }
    }
    return visible > 0;
}

// The visible dialog whose labels hold text; nullptr when there is none.
QDialog* dialogShowing(const QString& text) {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible()) {
            continue;
        }
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().contains(text)) {
                return dialog;
            }
        }
    }
    return nullptr;
}

QByteArray officialPackage() {
    QFile file(lumo::test::sourcePath(u"assets/extensions/screenshot.lumoc-ext"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
        f.page->runner().run([&f] { return f.page->change(f.page->list().clips().first(), true); });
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
        QCOMPARE(f.page->list().filter(), u"favorite"_s);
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
        const quint64 before = f.page->list().generation();
        // One refresh per keystroke; earlier ones may finish after later ones started.
        QTest::keyClicks(page->searchField(), u"alpha beta"_s);
        QCOMPARE(f.page->list().generation(), before + 10);
        QTRY_COMPARE(shownTexts(page), QStringList{u"alpha beta gamma 0"_s});
        QTest::qWait(100);
        QCOMPARE(shownTexts(page), QStringList{u"alpha beta gamma 0"_s});
        QCOMPARE(f.page->list().query(), u"alpha beta"_s);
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
        lumo::waitFor(f.store->modify(f.page->list().clips().first().id, false, true));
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
        QCOMPARE(f.session->clipboardCapture().lastFingerprint().value_or(QString()), older.id);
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
        QVERIFY(f.session->paused());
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

    // Every stored copy counts one use of the clipboard; the count is side work of the save.
    void storedCopiesCountAsClipboardUses() {
        PageFixture f;
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        const auto counters = [&f] {
            return lumo::waitFor(f.store->setting(u"usage.counters.v1"_s)).value_or(QString());
        };
        QGuiApplication::clipboard()->setText(u"第一次复制"_s);
        QTRY_COMPARE(page->model()->rowCount(), 1);
        QTRY_VERIFY(counters().contains(u"\"clipboard\":1"_s));
        QGuiApplication::clipboard()->setText(u"第二次复制"_s);
        QTRY_COMPARE(page->model()->rowCount(), 2);
        QTRY_VERIFY(counters().contains(u"\"clipboard\":2"_s));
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
        // The 512 × 384 thumbnail, held at the size a card shows it (4:3 in the card's area).
        const QImage picture = thumbnails->picture(goodClip).image;
        const QSize area = lumo::ClipCardDelegate::largestImageArea();
        const QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatio();
        QVERIFY2(std::abs(shown.height() - area.height()) < 0.5 &&
                     std::abs(shown.width() - area.height() * 4.0 / 3.0) < 0.5,
                 qPrintable(u"shown at %1 x %2"_s.arg(shown.width()).arg(shown.height())));
        QTRY_COMPARE(int(thumbnails->picture(badClip).state),
                     int(lumo::ClipThumbnails::State::Broken));
    }

    // A fling past far more cards than the cache holds, and back: every card on screen ends up
    // with its own picture, none with the broken icon.
    void imageCardsShowTheirPicturesAfterAFling() {
        PageFixture f;
        for (int i = 0; i < 200; ++i) {
            lumo::waitFor(f.store->save(colouredPng(i * 7), std::nullopt));
        }
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 200);
        lumo::ClipThumbnails* thumbnails = f.page->thumbnails();
        QTRY_VERIFY(visibleCardsShowPictures(page, thumbnails));
        auto* grid = page->grid();
        auto* bar = grid->verticalScrollBar();
        auto fling = [&](int from, int to) {
            const int step = from < to ? 240 : -240;
            for (int value = from; step > 0 ? value < to : value > to; value += step) {
                bar->setValue(value);
                grid->viewport()->repaint();
                QCoreApplication::processEvents();
            }
            bar->setValue(to);
            grid->viewport()->repaint();
        };
        fling(0, bar->maximum());
        QTRY_VERIFY(visibleCardsShowPictures(page, thumbnails));
        // Back up to cards passed a moment ago, whose work was skipped, then to the top.
        fling(bar->maximum(), bar->maximum() / 2);
        QTRY_VERIFY(visibleCardsShowPictures(page, thumbnails));
        fling(bar->maximum() / 2, 0);
        QTRY_VERIFY(visibleCardsShowPictures(page, thumbnails));
    }

    // The empty list's heading follows the query as soon as it changes.
    void emptyHeadingFollowsTheQuery_data() {
        QTest::addColumn<int>("clips");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("heading");
        QTest::newRow("typing on an empty history")
            << 0 << QString() << u"abc"_s << u"没有找到匹配的记录"_s;
        QTest::newRow("clearing a query on an empty history")
            << 0 << u"abc"_s << QString() << u"从第一次复制开始"_s;
        QTest::newRow("changing a query that matches nothing")
            << 0 << u"abc"_s << u"abcd"_s << u"没有找到匹配的记录"_s;
        QTest::newRow("no match among clips")
            << 2 << QString() << u"zzz"_s << u"没有找到匹配的记录"_s;
    }
    void emptyHeadingFollowsTheQuery() {
        QFETCH(int, clips);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, heading);
        PageFixture f;
        insertClips(*f.store, clips, u"text"_s, u"卡片 "_s);
        QVERIFY(f.open());
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), clips);
        page->searchField()->setText(before);
        QTRY_COMPARE(f.page->list().query(), before);
        QTest::qWait(50);
        page->searchField()->setText(after);
        QCOMPARE(emptyHeading(page), heading); // at once, before the store has answered
        QTRY_VERIFY(showsEmptyNotice(page));
        QCOMPARE(emptyHeading(page), heading);
    }

    // A card's "翻译" counts a translation and starts the translation window with a request for
    // that clip (here a program that leaves the request where it lies).
    void cardTranslationStartsTheWindow() {
        QTemporaryDir tmp;
        const QString systemTemp = QDir::tempPath();
        lumo::test::setTemporaryFolder(tmp.path());
        PageFixture f;
        insertClips(*f.store, 1, u"text"_s, u"翻译我 "_s);
        QVERIFY(f.open());
        lumo::waitFor(f.session->extensions().setState(u"translation"_s, true, true));
        f.session->actions().setExecutable(u"/bin/true"_s);
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 1);
        const QRect card = page->grid()->visualRect(page->model()->index(0));
        const Clip clip = page->model()->clipAt(0);
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {},
                          page->delegate()
                              ->buttonRect(card, clip, lumo::ClipCardDelegate::Button::Translate)
                              .center());
        QStringList requests;
        QTRY_VERIFY(!(requests = QDir(tmp.path()).entryList({u"lumo-translation-*"_s}, QDir::Dirs))
                         .isEmpty());
        QFile request(tmp.filePath(requests.first() + u"/request.json"_s));
        QVERIFY(request.open(QIODevice::ReadOnly));
        QVERIFY(request.readAll().contains(clip.id.toUtf8()));
        QTRY_VERIFY(lumo::waitFor(f.store->setting(u"usage.counters.v1"_s))
                        .value_or(QString())
                        .contains(u"\"translation\":1"_s));
        lumo::test::setTemporaryFolder(systemTemp);
    }

    // Every action of the page ends in something on screen when the store or the host fails.
    void everyFailingActionShowsSomething() {
        PageFixture f;
        insertClips(*f.store, 2, u"text"_s, u"卡片 "_s);
        QVERIFY(f.open());
        lumo::waitFor(f.session->extensions().setState(u"translation"_s, true, true));
        lumo::waitFor(f.session->extensions().installLocalPackage(officialPackage()));
        QVERIFY(f.session->extensions().enabled(u"screenshot"_s));
        ClipboardPage* page = openClipboard(f);
        QTRY_COMPARE(page->model()->rowCount(), 2);
        QTRY_VERIFY(page->findChild<QAbstractButton*>(u"clipboardQuickBar"_s)->isEnabled());
        auto* grid = page->grid();
        auto* delegate = page->delegate();
        const QRect card = grid->visualRect(page->model()->index(0));
        const Clip clip = page->model()->clipAt(0);
        auto button = [&](lumo::ClipCardDelegate::Button which) {
            return delegate->buttonRect(card, clip, which).center();
        };

        lumo::waitFor(f.store->close()); // every store call fails from here on
        QSignalSpy messages(f.page, &LibraryPage::messageShown);
        auto shows = [&](const char* action, auto act, const QString& expected) {
            messages.clear();
            act();
            // A failing list refresh of the page's own timers may show its sentence meanwhile;
            // the action's sentence must be among what is shown.
            const auto showsExpected = [&] {
                for (const QList<QVariant>& message : messages) {
                    if (expected.isEmpty() || message.first().toString() == expected) {
                        return true;
                    }
                }
                return false;
            };
            if (!QTest::qWaitFor(showsExpected)) {
                qWarning() << action << "showed"
                           << (messages.isEmpty() ? u"nothing"_s
                                                  : messages.last().first().toString());
                return false;
            }
            settle(f.page);
            return true;
        };
        QVERIFY(shows(
            "search", [&] { page->searchField()->setText(u"卡"_s); }, u"记录读取失败，请重试"_s));
        QVERIFY(shows(
            "filter", [&] { page->findChild<QAbstractButton*>(u"filter-favorite"_s)->click(); },
            u"记录读取失败，请重试"_s));
        QVERIFY(shows(
            "copy", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card.center()); },
            u"复制失败，请重试"_s));
        QVERIFY(shows(
            "favourite",
            [&] {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  button(lumo::ClipCardDelegate::Button::Star));
            },
            u"保存失败，请重试"_s));
        QVERIFY(shows(
            "delete",
            [&] {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  button(lumo::ClipCardDelegate::Button::Delete));
            },
            u"保存失败，请重试"_s));
        QVERIFY(shows(
            "translate",
            [&] {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  button(lumo::ClipCardDelegate::Button::Translate));
            },
            u"无法打开翻译，请检查记录或 API 设置"_s));
        QVERIFY(shows(
            "pause", [&] { page->findChild<QAbstractButton*>(u"clipboardPause"_s)->click(); },
            QString()));
        // A capture that cannot be saved says so in the page's status line.
        QGuiApplication::clipboard()->setText(u"收集时无法保存"_s);
        page->findChild<QAbstractButton*>(u"clipboardCollect"_s)->click();
        auto* status = page->findChild<QLabel*>(u"clipboardStatus"_s);
        QTRY_VERIFY(status->isVisible() && !status->text().isEmpty());
        settle(f.page);
        // The quick bar's program cannot be started here.
        QVERIFY(shows(
            "quick bar",
            [&] { page->findChild<QAbstractButton*>(u"clipboardQuickBar"_s)->click(); },
            QString()));

        // The host refuses the screenshot: its sentence in the screenshot dialog.
        f.channel.setReply(u"startScreenshot"_s,
                           lumo::ChannelReply::error(u"failed"_s, u"截图工具无法启动"_s));
        f.channel.sendEvent(u"screenshot"_s);
        QDialog* dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (dialog = dialogShowing(u"截图工具无法启动"_s)) != nullptr; }));
        dialog->reject();

        // The extensions page: a module switch that cannot be stored.
        f.page->selectSection(u"plugins"_s);
        auto* extensions = f.page->findChild<lumo::ExtensionsPage*>();
        QVERIFY(extensions);
        QSignalSpy finished(extensions, &lumo::ExtensionsPage::actionFinished);
        extensions->findChild<QAbstractButton*>(u"extensionInstall-notepad"_s)->click();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(extensions->errorText(), u"模块设置未保存，请检查本地存储权限"_s);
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
        lumo::waitFor(f.session->extensions().setState(u"clipboard"_s, false, true));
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
