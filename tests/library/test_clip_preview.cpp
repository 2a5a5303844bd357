// The card's image area: pending, picture, broken, and keeping the previous picture.

#include "app/core/async.h"
#include "app/library/thumbnail_cache.h"
#include "app/library/ui/clip_preview_image.h"
#include "app/store/clip_store.h"
#include "tests/support/test_images.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::Clip;
using lumo::ClipPreviewImage;
using lumo::ClipStore;
using lumo::ThumbnailCache;
using State = lumo::ClipPreviewImage::State;

class TestClipPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsThumbnailAfterPending();
    void asksOnlyWhenShown();
    void keepsPreviousPictureUntilReady();
    void brokenStates_data();
    void brokenStates();

private:
    Clip save(const QByteArray& png);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClipStore> m_store;
    std::unique_ptr<ThumbnailCache> m_cache;
    std::unique_ptr<ClipPreviewImage> m_view;
};

void TestClipPreview::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = lumo::waitFor(ClipStore::open(m_dir->filePath(u"tessaly.sqlite"_s)));
    m_cache = std::make_unique<ThumbnailCache>(*m_store);
    m_view = std::make_unique<ClipPreviewImage>();
    m_view->resize(360, 160);
}

void TestClipPreview::cleanup() {
    m_view.reset();
    m_cache.reset();
    m_store.reset();
    m_dir.reset();
}

Clip TestClipPreview::save(const QByteArray& png) {
    const QString id = lumo::waitFor(m_store->save(png, std::nullopt));
    Clip clip = lumo::waitFor(m_store->load(id)).value_or(Clip{});
    clip.image.reset();
    return clip;
}

void TestClipPreview::showsThumbnailAfterPending() {
    const Clip clip = save(lumo::test::solidPng(1024, 768, Qt::darkGreen));
    m_view->setClip(clip, m_cache.get());
    m_view->show();
    QCOMPARE(m_view->state(), State::Pending);
    QTRY_COMPARE(m_view->state(), State::Picture);
    QCOMPARE(m_view->picture().size(), QSize(512, 384));
    QCOMPARE(m_view->picture().toImage().pixelColor(10, 10), QColor(Qt::darkGreen));
}

void TestClipPreview::asksOnlyWhenShown() {
    const Clip clip = save(lumo::test::solidPng(40, 40, Qt::red));
    m_view->setClip(clip, m_cache.get());
    QCOMPARE(m_cache->size(), 0);
    QCOMPARE(m_view->state(), State::Empty);
    m_view->show();
    QCOMPARE(m_cache->size(), 1);
    QTRY_COMPARE(m_view->state(), State::Picture);
    // The same clip again changes nothing.
    m_view->setClip(clip, m_cache.get());
    QCOMPARE(m_view->state(), State::Picture);
}

void TestClipPreview::keepsPreviousPictureUntilReady() {
    const Clip first = save(lumo::test::solidPng(200, 100, Qt::blue));
    const Clip second = save(lumo::test::solidPng(300, 100, Qt::yellow));
    m_view->show();
    m_view->setClip(first, m_cache.get());
    QTRY_COMPARE(m_view->state(), State::Picture);
    m_view->setClip(second, m_cache.get());
    QCOMPARE(m_view->state(), State::Picture);
    QCOMPARE(m_view->picture().size(), QSize(200, 100)); // still the first
    QTRY_COMPARE(m_view->picture().size(), QSize(300, 100));
    QCOMPARE(m_view->picture().toImage().pixelColor(5, 5), QColor(Qt::yellow));
}

void TestClipPreview::brokenStates_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("clip deleted before its turn") << true;
    QTest::newRow("corrupt image") << false;
}

void TestClipPreview::brokenStates() {
    QFETCH(bool, deleted);
    const Clip good = save(lumo::test::solidPng(100, 100, Qt::blue));
    const Clip clip = deleted ? save(lumo::test::solidPng(50, 50, Qt::green))
                              : save("\x89PNG\r\n\x1a\n truncated");
    m_view->show();
    m_view->setClip(good, m_cache.get());
    QTRY_COMPARE(m_view->state(), State::Picture);
    if (deleted) {
        // Another process deleted it while the card still shows the older list.
        lumo::waitFor(m_store->modify(clip.id, true, std::nullopt));
    }
    m_view->setClip(clip, m_cache.get());
    QTRY_COMPARE(m_view->state(), State::Broken);
    QVERIFY(m_view->picture().isNull());
    m_view->grab(); // paints the broken-image icon
}

QTEST_MAIN(TestClipPreview)
#include "test_clip_preview.moc"
