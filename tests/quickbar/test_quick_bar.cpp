#include "app/core/errors.h"
#include "app/extensions/extension_controller.h"
#include "app/library/thumbnail_cache.h"
#include "app/library/ui/cached_thumbnails.h"
#include "app/quickbar/quick_bar_protocol.h"
#include "app/quickbar/ui/quick_bar.h"
#include "app/quickbar/ui/quick_bar_delegate.h"
#include "app/quickbar/ui/quick_bar_window_app.h"
#include "app/store/clip_store.h"
#include "tests/library_ui/page_fixture.h"
#include "tests/support/fake_channel.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTimer>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

lumo::Clip clip(const QString& id, const QString& text, bool favorite = false,
                const QString& kind = u"text"_s) {
    lumo::Clip c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.favorite = favorite;
    c.updatedAt = 1714555800000; // 2024-05-01 09:30 UTC
    return c;
}

QList<lumo::Clip> clips(int count) {
    QList<lumo::Clip> list;
    for (int i = 0; i < count; ++i) {
        list.append(clip(u"id%1"_s.arg(i), u"Clip %1"_s.arg(i), i % 3 == 0));
    }
    return list;
}

// The middle of the translate button on the card in row (viewport coordinates).
QPoint translateButtonAt(lumo::QuickBar& bar, int row) {
    const QRect slot = bar.strip()->visualRect(bar.strip()->model()->index(row, 0));
    const QRect card = slot.adjusted(0, 4, -lumo::QuickBar::kCardGap, -4);
    return {card.right() - 8 - 11, card.top() + 15};
}

QByteArray pngBytes(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers every card with the picture set here.
class FixedThumbnails : public lumo::ClipThumbnails {
public:
    Picture answer;
    int asked = 0;
    Picture picture(const lumo::Clip&) override {
        ++asked;
        return answer;
    }
    void clear() override {}
};

} // namespace

// The strip and the quick-bar application inside this process, on the private display.
class TestQuickBar : public QObject {
    Q_OBJECT

    QList<lumo::Clip> m_copied;
    int m_hides = 0;
    int m_openMain = 0;

    std::unique_ptr<lumo::QuickBar> makeBar() {
        lumo::QuickBar::Actions actions;
        actions.onCopy = [this](lumo::Clip c) -> lumo::Task<> {
            m_copied.append(c);
            co_return;
        };
        actions.onHide = [this] { ++m_hides; };
        actions.onOpenMain = [this] { ++m_openMain; };
        auto bar = std::make_unique<lumo::QuickBar>(std::move(actions), nullptr);
        bar->resize(1200, 330);
        return bar;
    }

    static QLineEdit* search(lumo::QuickBar& bar) {
        return bar.findChild<QLineEdit*>(u"quickBarSearch"_s);
    }

private Q_SLOTS:
    void init() {
        m_copied.clear();
        m_hides = 0;
        m_openMain = 0;
    }

    void emptyListShowsTheHintAndIgnoresKeys() {
        auto bar = makeBar();
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QVERIFY(bar->findChild<QLabel*>(u"quickBarEmpty"_s)->isVisible());
        QCOMPARE(bar->findChild<QLabel*>(u"quickBarEmpty"_s)->text(), u"暂无匹配的记录"_s);
        QCOMPARE(bar->footerText(), u"0 条 · 左右键选择 · Enter 复制并收起 · Esc 隐藏"_s);
        QTest::keyClick(bar.get(), Qt::Key_Right);
        QTest::keyClick(bar.get(), Qt::Key_Return);
        QCOMPARE(bar->selected(), 0);
        QVERIFY(m_copied.isEmpty());
    }

    void keysMoveAndPickAheadOfTheSearchField() {
        auto bar = makeBar();
        bar->setClips(clips(20));
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        search(*bar)->setFocus();
        QTest::keyClicks(search(*bar), u"clip 1"_s);
        QCOMPARE(bar->visibleClips().size(), 11); // "Clip 1" and "Clip 10" … "Clip 19"
        QCOMPARE(bar->footerText(), u"11 条 · 左右键选择 · Enter 复制并收起 · Esc 隐藏"_s);

        QTest::keyClick(search(*bar), Qt::Key_Right);
        QTest::keyClick(search(*bar), Qt::Key_Right);
        QCOMPARE(bar->selected(), 2);
        QTest::keyClick(search(*bar), Qt::Key_Left);
        QCOMPARE(bar->selected(), 1);
        // The field's own cursor did not move.
        QCOMPARE(search(*bar)->cursorPosition(), 6);
        // With a modifier held the key belongs to the field.
        QTest::keyClick(search(*bar), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(bar->selected(), 1);

        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(search(*bar), Qt::Key_Right);
        }
        QCOMPARE(bar->selected(), 10); // stays on the last card
        // The strip scrolls to the selected card (animated, 120 ms).
        QTRY_COMPARE(bar->strip()->horizontalScrollBar()->value(),
                     std::min(10 * 254, bar->strip()->horizontalScrollBar()->maximum()));

        QTest::keyClick(search(*bar), Qt::Key_Return);
        QTest::keyClick(search(*bar), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_copied.size(), 2);
        QCOMPARE(m_copied.first().id, u"id19"_s);
        // A pick resets selection and scroll.
        QCOMPARE(bar->selected(), 0);
        QTRY_COMPARE(bar->strip()->horizontalScrollBar()->value(), 0);

        QTest::keyClick(search(*bar), Qt::Key_Escape);
        QCOMPARE(m_hides, 1);
        QCOMPARE(search(*bar)->text(), u"clip 1"_s);
    }

    void secondPickWhileBusyDoesNothing() {
        lumo::QuickBar::Actions actions;
        int started = 0;
        actions.onCopy = [&started](lumo::Clip) -> lumo::Task<> {
            ++started;
            auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(50));
            co_await sleeping;
        };
        lumo::QuickBar bar(std::move(actions), nullptr);
        bar.setClips(clips(3));
        bar.pick(0);
        QVERIFY(bar.busy());
        bar.pick(1);
        bar.pick(7); // outside the list
        QCOMPARE(started, 1);
        QTRY_VERIFY(!bar.busy());
        bar.pick(1);
        QCOMPARE(started, 2);
    }

    void typingResetsTheSelectionAndFavouritesFilter() {
        auto bar = makeBar();
        bar->setClips(clips(9));
        bar->move(4);
        QCOMPARE(bar->selected(), 4);
        search(*bar)->setText(u"CLIP"_s); // case is ignored
        QCOMPARE(bar->selected(), 0);
        QCOMPARE(bar->visibleClips().size(), 9);

        auto* favorites = bar->findChild<QToolButton*>(u"quickBarFavorites"_s);
        QCOMPARE(favorites->toolTip(), u"收藏"_s);
        favorites->click();
        QVERIFY(bar->favoritesOnly());
        QCOMPARE(favorites->toolTip(), u"全部记录"_s);
        QCOMPARE(bar->visibleClips().size(), 3); // 0, 3, 6
        search(*bar)->setText(u"nothing like it"_s);
        QCOMPARE(bar->visibleClips().size(), 0);
        QCOMPARE(bar->footerText().left(4), u"0 条 "_s);
    }

    void newFirstClipResetsTheSelection() {
        auto bar = makeBar();
        bar->setClips(clips(5));
        bar->move(3);
        auto same = clips(5);
        same[4].favorite = !same[4].favorite;
        bar->setClips(same);
        QCOMPARE(bar->selected(), 3);
        auto longer = clips(5);
        longer.prepend(clip(u"fresh"_s, u"just copied"_s));
        bar->setClips(longer);
        QCOMPARE(bar->selected(), 0);
        QCOMPARE(bar->visibleClips().first().id, u"fresh"_s);
    }

    void wheelScrollsTheStripSideways() {
        auto bar = makeBar();
        bar->setClips(clips(30));
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QWidget* viewport = bar->strip()->viewport();
        const QPointF at(100, 100);
        QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &down);
        QCOMPARE(bar->strip()->horizontalScrollBar()->value(), 120);
        QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 60), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &up);
        QCOMPARE(bar->strip()->horizontalScrollBar()->value(), 60);
    }

    void buttonsFollowTheModules() {
        auto bar = makeBar();
        QVERIFY(!bar->hasTranslate());
        QVERIFY(!bar->hasPin());
        bar->setPinAction([](lumo::Clip) -> lumo::Task<> { co_return; });
        QVERIFY(bar->hasPin());
    }

    // Failures of picks and card buttons are logged, and a failed pick frees the bar.
    void failedActionsAreLogged() {
        auto failing = [](lumo::Clip) -> lumo::Task<> {
            auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(10));
            co_await sleeping;
            throw lumo::FormatError(u"快捷栏进程无法接收命令"_s);
        };
        lumo::QuickBar::Actions actions;
        actions.onCopy = failing;
        actions.onTranslate = failing;
        lumo::QuickBar bar(std::move(actions), nullptr);
        bar.resize(1200, 330);
        bar.setClips(clips(3));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^quick-bar pick failed: 快捷栏进程无法接收命令"_s));
        bar.pick(1);
        QVERIFY(bar.busy());
        QTRY_VERIFY(!bar.busy());

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^quick-bar card action failed: "_s));
        QTest::mouseClick(bar.strip()->viewport(), Qt::LeftButton, {}, translateButtonAt(bar, 0));
        QVERIFY(!bar.busy()); // a button is no pick
        QTest::qWait(100);
    }

    // A button's tip is shown for the button only; the card shows its text, other places none.
    void tipsBelongToWhatIsUnderThePointer() {
        auto bar = makeBar();
        bar->setTranslateAction([](lumo::Clip) -> lumo::Task<> { co_return; });
        bar->setClips({clip(u"t"_s, u"card text"_s), clip(u"i"_s, u"图片"_s, false, u"image"_s)});
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QWidget* viewport = bar->strip()->viewport();
        auto hover = [viewport](QPoint at) {
            QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &event);
        };

        hover(translateButtonAt(*bar, 0));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), u"翻译"_s);
        // The view keeps no tip of its own that would show up elsewhere later.
        QVERIFY(bar->strip()->toolTip().isEmpty());

        const QRect first = bar->strip()->visualRect(bar->strip()->model()->index(0, 0));
        hover(first.center() + QPoint(0, 40));
        QTRY_COMPARE(QToolTip::text(), u"card text"_s);

        const QRect second = bar->strip()->visualRect(bar->strip()->model()->index(1, 0));
        hover(second.center() + QPoint(0, 40));
        QTRY_VERIFY(!QToolTip::isVisible());
        hover(translateButtonAt(*bar, 0));
        QTRY_VERIFY(QToolTip::isVisible());
        hover(QPoint(second.right() + 200, second.center().y())); // after the last card
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Long texts come cut from the list; a match beyond the cut part still finds them.
    void searchFindsMatchesBeyondTheListedText() {
        QTemporaryDir dir;
        auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"t.sqlite"_s)));
        const QString longText =
            QString(lumo::ClipStore::kListTextBytes + 2000, u'x') + u" Needle at the end"_s;
        const QString longId = lumo::waitFor(store->save(std::nullopt, longText));
        lumo::waitFor(
            store->save(std::nullopt, QString(lumo::ClipStore::kListTextBytes + 10, u'y')));
        lumo::waitFor(store->save(std::nullopt, u"a short needle"_s));
        lumo::waitFor(store->save(std::nullopt, u"nothing here"_s));
        auto extensions = std::make_unique<lumo::ExtensionController>(*store);
        lumo::waitFor(extensions->initialize());

        QWidget window;
        window.resize(1000, 300);
        lumo::test::FakeChannel channel;
        auto* app = new lumo::QuickBarWindowApp(
            &window, channel, std::move(store), std::move(extensions),
            [](const QByteArray&) { return true; }, nullptr);
        lumo::waitFor(app->refresh());
        QCOMPARE(app->bar()->visibleClips().size(), 4);
        const auto listed = app->bar()->visibleClips();
        const auto cut = std::find_if(listed.begin(), listed.end(),
                                      [&](const lumo::Clip& c) { return c.id == longId; });
        QVERIFY(cut != listed.end() && cut->textTruncated && !cut->text.contains(u"Needle"_s));

        auto* field = app->bar()->findChild<QLineEdit*>(u"quickBarSearch"_s);
        field->setText(u"NEEDLE"_s);
        // The short clip at once, the long one when the store has answered; list order kept.
        QTRY_COMPARE(app->bar()->visibleClips().size(), 2);
        QCOMPARE(app->bar()->visibleClips().at(0).text, u"a short needle"_s);
        QCOMPARE(app->bar()->visibleClips().at(1).id, longId);

        field->setText(u"needle at the end"_s);
        QTRY_COMPARE(app->bar()->visibleClips().size(), 1);
        QCOMPARE(app->bar()->visibleClips().first().id, longId);
        field->setText(u"no such words"_s);
        QTest::qWait(200);
        QVERIFY(app->bar()->visibleClips().isEmpty());
        lumo::waitFor(app->close());
    }

    // Image cards draw from the one thumbnail cache: pictures within 512 × 384, at most 48 of
    // them held, and one that was dropped is made anew when its card is painted again.
    void imagePreviewsComeFromTheThumbnailCache() {
        QTemporaryDir dir;
        auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"t.sqlite"_s)));
        QList<lumo::Clip> images;
        for (int i = 0; i <= lumo::ThumbnailCache::kCapacity; ++i) {
            const QString id = lumo::waitFor(store->save(
                pngBytes(QSize(1200, 600), QColor::fromHsv(i * 7 % 360, 200, 200)), std::nullopt));
            images.append(clip(id, u"图片"_s, false, u"image"_s));
        }
        lumo::ThumbnailCache cache(*store);
        lumo::CachedThumbnails thumbnails(cache);
        using State = lumo::ClipThumbnails::State;
        auto loaded = [&thumbnails](const lumo::Clip& c) {
            return QTest::qWaitFor([&] { return thumbnails.picture(c).state == State::Ready; });
        };
        for (int i = 0; i < lumo::ThumbnailCache::kCapacity; ++i) {
            QVERIFY(loaded(images[i]));
        }
        QCOMPARE(thumbnails.picture(images[0]).image.size(), QSize(512, 256));
        QCOMPARE(cache.size(), lumo::ThumbnailCache::kCapacity);

        // The first picture was asked for last; the second one is the least recent and goes.
        QVERIFY(loaded(images.last()));
        QCOMPARE(cache.size(), lumo::ThumbnailCache::kCapacity);
        QVERIFY(cache.contains(lumo::ThumbnailCache::keyOf(images[0])));
        QVERIFY(!cache.contains(lumo::ThumbnailCache::keyOf(images[1])));
        // Painted again, it is made again: pending first, then its picture.
        QCOMPARE(int(thumbnails.picture(images[1]).state), int(State::Pending));
        QVERIFY(loaded(images[1]));
        QCOMPARE(cache.size(), lumo::ThumbnailCache::kCapacity);
        thumbnails.clear();
        QCOMPARE(cache.size(), 0);
        lumo::waitFor(store->close());
    }

    // A text card keeps the clip's line breaks, shows at most the given lines and ends in an
    // ellipsis when the text goes on; a long text is cut at 1600 characters.
    void textCardsKeepTheirLineBreaks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three lines")
            << u"第一行\n第二行\nthird line"_s << 7 << u"第一行\n第二行\nthird line"_s;
        QTest::newRow("windows breaks") << u"one\r\n\r\ntwo"_s << 7 << u"one\n\ntwo"_s;
        QTest::newRow("more lines than fit")
            << u"1\n2\n3\n4\n5\n6\n7\n8\n9"_s << 7 << u"1\n2\n3\n4\n5\n6\n7 …"_s;
        QTest::newRow("cut at 1600") << QString(1601, u'x') << 1 << QString(1600, u'x') + u"…"_s;
    }
    void textCardsKeepTheirLineBreaks() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(QString, shown);
        const QFontMetrics metrics(QApplication::font());
        QCOMPARE(lumo::QuickBarDelegate::bodyText(text, metrics, 1'000'000, lines), shown);
    }

    // While its picture is made an image card shows the grey image icon, a failed one the
    // broken icon, a ready one the picture; the selected card has its 0xFF5345C9 border.
    void imageCardsShowPendingBrokenAndReadyPictures() {
        FixedThumbnails thumbnails;
        lumo::QuickBar::Actions actions;
        lumo::QuickBar bar(std::move(actions), &thumbnails);
        bar.resize(1200, 330);
        bar.setClips({clip(u"i"_s, u"图片"_s, false, u"image"_s), clip(u"t"_s, u"text"_s)});
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QWidget* viewport = bar.strip()->viewport();
        const QRect card = lumo::QuickBarDelegate::cardRect(
            bar.strip()->visualRect(bar.strip()->model()->index(0, 0)));
        const QRect body = card.adjusted(10, 38, -10, -28);
        auto bodyImage = [&] { return viewport->grab(body).toImage(); };
        auto coloured = [](const QImage& image, auto test) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    count += test(image.pixelColor(x, y)) ? 1 : 0;
                }
            }
            return count;
        };
        auto isRed = [](const QColor& c) {
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        // The body's own fill is in its corner; an icon differs from it.
        auto iconPixels = [&coloured](const QImage& image) {
            const QColor fill = image.pixelColor(0, 0);
            return coloured(image, [fill](const QColor& c) {
                return qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) +
                           qAbs(c.blue() - fill.blue()) >
                       30;
            });
        };

        thumbnails.answer = {lumo::ClipThumbnails::State::Pending, {}};
        const QImage pending = bodyImage();
        QVERIFY(thumbnails.asked > 0);
        QVERIFY(iconPixels(pending) > 20); // an icon, not an empty body
        thumbnails.answer = {lumo::ClipThumbnails::State::Broken, {}};
        const QImage broken = bodyImage();
        QVERIFY(iconPixels(broken) > 20);
        QVERIFY(broken != pending);
        QImage red(200, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        thumbnails.answer = {lumo::ClipThumbnails::State::Ready, red};
        QVERIFY(coloured(bodyImage(), isRed) > 100 * 50);

        QCOMPARE(bar.selected(), 0);
        const QImage strip = viewport->grab().toImage();
        const QColor border = strip.pixelColor(card.left() + 1, card.center().y());
        QVERIFY2(qAbs(border.red() - 0x53) <= 2 && qAbs(border.green() - 0x45) <= 2 &&
                     qAbs(border.blue() - 0xC9) <= 2,
                 qPrintable(border.name()));
    }

    // A quick-bar copy that fails in the main process is shown on the page.
    void failedQuickCopyIsShownOnThePage() {
        lumo::test::PageFixture f;
        const QString id = lumo::ClipStore::fingerprint(u"image"_s, "unreadable"_ba);
        // An image clip whose bytes are empty cannot be copied.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        lumo::waitFor(f.store->exclusive([id, now](SQLite::Database& db) {
            SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, image, updated_at) "
                                         "VALUES (?, 'image', '图片', zeroblob(0), ?)");
            insert.bind(1, id.toStdString());
            insert.bind(2, static_cast<int64_t>(now));
            insert.exec();
        }));
        QVERIFY(f.open());
        QSignalSpy messages(f.page, &lumo::LibraryPage::messageShown);
        f.session->quickBar().handleLine(
            lumo::quickbar::actionLine(QString::fromUtf16(lumo::quickbar::kActionCopy), id)
                .chopped(1));
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), u"复制失败，请重试"_s);
    }

    // The application around the strip: protocol output, outside clicks, refresh and closing.
    void applicationShowsHidesAndCloses() {
        QTemporaryDir dir;
        auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"t.sqlite"_s)));
        auto* rawStore = store.get();
        lumo::waitFor(store->save(std::nullopt, u"alpha"_s));
        auto extensions = std::make_unique<lumo::ExtensionController>(*store);
        lumo::waitFor(extensions->initialize());

        QWidget window;
        window.resize(1000, 300);
        lumo::test::FakeChannel channel;
        QList<QByteArray> lines;
        auto* app = new lumo::QuickBarWindowApp(
            &window, channel, std::move(store), std::move(extensions),
            [&lines](const QByteArray& line) {
                lines.append(line);
                return true;
            },
            nullptr);
        lumo::waitFor(app->refresh());
        QCOMPARE(app->bar()->visibleClips().size(), 1);
        QVERIFY(!app->refreshing()); // no timer while hidden

        // An outside click while hidden does nothing.
        channel.sendEvent(u"quickOutsideClick"_s);
        QVERIFY(lines.isEmpty());

        lumo::waitFor(app->show());
        QVERIFY(window.isVisible());
        QVERIFY(app->shown());
        QVERIFY(app->refreshing());
        QCOMPARE(channel.calls.first(), qMakePair(u"setQuickOutsideClick"_s, QVariant(true)));
        // The default modules: translation on, screenshot off.
        QVERIFY(app->bar()->hasTranslate());
        QVERIFY(!app->bar()->hasPin());

        // An unchanged list does not rebuild; a new clip does, within the refresh period.
        QSignalSpy rebuilt(app, &lumo::QuickBarWindowApp::rebuilt);
        lumo::waitFor(app->refresh());
        QCOMPARE(rebuilt.size(), 0);
        lumo::waitFor(rawStore->save(std::nullopt, u"beta"_s));
        QTRY_COMPARE_WITH_TIMEOUT(app->bar()->visibleClips().size(), 2, 3000);
        QCOMPARE(app->bar()->visibleClips().first().text, u"beta"_s);

        channel.sendEvent(u"quickOutsideClick"_s);
        QTRY_COMPARE(lines, QList<QByteArray>{lumo::quickbar::hiddenLine()});
        QVERIFY(!window.isVisible());
        QVERIFY(!app->refreshing());
        QCOMPARE(channel.calls.last(), qMakePair(u"setQuickOutsideClick"_s, QVariant(false)));

        // A close request of the window only hides it.
        lumo::waitFor(app->show());
        window.close();
        QTRY_COMPARE(lines.size(), 2);
        QCOMPARE(lines.last(), lumo::quickbar::hiddenLine());

        lumo::waitFor(app->show());
        lumo::waitFor(app->action(u"copy"_s, u"abc"_s));
        QCOMPARE(lines.mid(2), (QList<QByteArray>{lumo::quickbar::actionLine(u"copy"_s, u"abc"_s),
                                                  lumo::quickbar::hiddenLine()}));
        QVERIFY(!app->shown());

        // A card's translate button hands the clip to the library window and hides the bar.
        lumo::waitFor(app->show());
        const QString first = app->bar()->visibleClips().first().id;
        QTest::mouseClick(app->bar()->strip()->viewport(), Qt::LeftButton, {},
                          translateButtonAt(*app->bar(), 0));
        QTRY_COMPARE(lines.size(), 6);
        QCOMPARE(lines.mid(4), (QList<QByteArray>{lumo::quickbar::actionLine(u"translate"_s, first),
                                                  lumo::quickbar::hiddenLine()}));
        QVERIFY(!app->shown());
        QVERIFY(!window.isVisible());

        QSignalSpy closed(app, &lumo::QuickBarWindowApp::closed);
        lumo::waitFor(app->close());
        QCOMPARE(closed.size(), 1);
        QVERIFY(app->closing());
        // Closed: commands change nothing; hide still reports.
        lumo::waitFor(app->show());
        QVERIFY(!window.isVisible());
        lumo::waitFor(app->action(u"copy"_s, u"abc"_s));
        lumo::waitFor(app->hide());
        QCOMPARE(lines.last(), lumo::quickbar::hiddenLine());
        QCOMPARE(lines.size(), 7);
        // The store is closed.
        QVERIFY_THROWS_EXCEPTION(std::exception, lumo::waitFor(rawStore->list()));
    }
};

QTEST_MAIN(TestQuickBar)
#include "test_quick_bar.moc"
