// Thumbnails made from a real database file: sizes, sharing, LRU eviction and skipped work.

#include "app/core/async.h"
#include "app/library/clip_preview.h"
#include "app/library/thumbnail_cache.h"
#include "app/store/clip_store.h"
#include "tests/support/test_images.h"

#include <QCoroSignal>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using lumo::Clip;
using lumo::ClipStore;
using lumo::PendingThumbnail;
using lumo::ThumbnailCache;

namespace {

QByteArray pngOf(int width, int height) {
    return lumo::test::solidPng(width, height, QColor(30, 120, 200));
}

lumo::Task<> finished(std::shared_ptr<PendingThumbnail> pending) {
    if (!pending->isFinished()) {
        auto signal = qCoro(pending.get(), &PendingThumbnail::finished);
        co_await signal;
    }
}

void waitFinished(const std::shared_ptr<PendingThumbnail>& pending) {
    lumo::waitFor(finished(pending));
}

} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void fitsTheBounds_data();
    void fitsTheBounds();
    void sameClipSharesOneResult();
    void recapturedImageGetsNewThumbnail();
    void evictsTheLeastRecentlyUsed();
    void skipsWorkThatDroppedOut();
    void clipDeletedBeforeItsTurnGivesNothing();
    void corruptImageFails();
    void paintFrameFitsTheArea_data();
    void paintFrameFitsTheArea();
    void framesFollowThePaintAreaBytesDoNot();
    void previewText_data();
    void previewText();

private:
    Clip saveImage(const QByteArray& png);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClipStore> m_store;
    std::unique_ptr<ThumbnailCache> m_cache;
};

void TestThumbnailCache::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = lumo::waitFor(ClipStore::open(m_dir->filePath(u"tessaly.sqlite"_s)));
    m_cache = std::make_unique<ThumbnailCache>(*m_store);
}

void TestThumbnailCache::cleanup() {
    m_cache.reset();
    m_store.reset();
    m_dir.reset();
}

Clip TestThumbnailCache::saveImage(const QByteArray& png) {
    const QString id = lumo::waitFor(m_store->save(png, std::nullopt));
    const std::optional<Clip> clip = lumo::waitFor(m_store->load(id));
    Clip listed = clip.value_or(Clip{});
    listed.image.reset(); // as list results come
    return listed;
}

void TestThumbnailCache::fitsTheBounds_data() {
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("2048x1536") << QSize(2048, 1536) << QSize(512, 384);
    QTest::newRow("100x50 is not enlarged") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("4000x10 keeps one row") << QSize(4000, 10) << QSize(512, 1);
    QTest::newRow("tall 300x1200") << QSize(300, 1200) << QSize(96, 384);
    QTest::newRow("exactly 512x384") << QSize(512, 384) << QSize(512, 384);
}

void TestThumbnailCache::fitsTheBounds() {
    QFETCH(QSize, image);
    QFETCH(QSize, thumbnail);
    const Clip clip = saveImage(pngOf(image.width(), image.height()));
    const auto pending = m_cache->get(clip);
    waitFinished(pending);
    QVERIFY(!pending->failed());
    QVERIFY(pending->bytes().has_value());
    QVERIFY(pending->bytes()->startsWith("\x89PNG"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(*pending->bytes(), "PNG"));
    QCOMPARE(decoded.size(), thumbnail);
}

void TestThumbnailCache::paintFrameFitsTheArea_data() {
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSizeF>("painted"); // logical pixels

    const QSize card(328, 142);
    QTest::newRow("wide, scale 1")
        << QSize(512, 384) << card << 1.0 << QSize(189, 142) << QSizeF(189, 142);
    QTest::newRow("wide, scale 2")
        << QSize(512, 384) << card << 2.0 << QSize(379, 284) << QSizeF(189.5, 142);
    QTest::newRow("small is kept, scale 1")
        << QSize(100, 50) << card << 1.0 << QSize(100, 50) << QSizeF(100, 50);
    QTest::newRow("small is kept, scale 2")
        << QSize(100, 50) << card << 2.0 << QSize(100, 50) << QSizeF(100, 50);
    QTest::newRow("all pixels shown, scale 2")
        << QSize(400, 100) << card << 2.0 << QSize(400, 100) << QSizeF(328, 82);
    QTest::newRow("no area keeps the thumbnail")
        << QSize(512, 384) << QSize() << 2.0 << QSize(512, 384) << QSizeF(512, 384);
}

void TestThumbnailCache::paintFrameFitsTheArea() {
    QFETCH(QSize, thumbnail);
    QFETCH(QSize, area);
    QFETCH(double, dpr);
    QFETCH(QSize, frame);
    QFETCH(QSizeF, painted);
    QImage image(thumbnail, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QImage made = ThumbnailCache::paintFrame(image, area, dpr);
    QCOMPARE(made.size(), frame);
    const QSizeF logical = QSizeF(made.size()) / made.devicePixelRatio();
    QVERIFY2(std::abs(logical.width() - painted.width()) < 0.5 &&
                 std::abs(logical.height() - painted.height()) < 0.5,
             qPrintable(u"painted at %1 x %2"_s.arg(logical.width()).arg(logical.height())));
}

void TestThumbnailCache::framesFollowThePaintAreaBytesDoNot() {
    m_cache->setPaintArea(QSize(328, 142));
    const Clip clip = saveImage(pngOf(2048, 1536));
    const auto pending = m_cache->get(clip);
    waitFinished(pending);
    QVERIFY(pending->bytes().has_value());
    QImage decoded;
    QVERIFY(decoded.loadFromData(*pending->bytes(), "PNG"));
    QCOMPARE(decoded.size(), QSize(512, 384));
    // Without a screen the device pixel ratio is 1.
    QCOMPARE(pending->image().size(), QSize(189, 142));
    QCOMPARE(pending->image().pixelColor(10, 10), QColor(30, 120, 200));
}

void TestThumbnailCache::sameClipSharesOneResult() {
    const Clip clip = saveImage(pngOf(800, 600));
    QSignalSpy made(m_cache.get(), &ThumbnailCache::made);
    const auto first = m_cache->get(clip);
    const auto second = m_cache->get(clip);
    QCOMPARE(first.get(), second.get());
    waitFinished(first);
    QCOMPARE(m_cache->get(clip).get(), first.get());
    QCOMPARE(made.size(), 1);
}

void TestThumbnailCache::recapturedImageGetsNewThumbnail() {
    Clip clip = saveImage(pngOf(64, 64));
    const auto first = m_cache->get(clip);
    clip.updatedAt += 1;
    const auto second = m_cache->get(clip);
    QVERIFY(first.get() != second.get());
    QCOMPARE(second->key(), clip.id + u":"_s + QString::number(clip.updatedAt));
}

void TestThumbnailCache::evictsTheLeastRecentlyUsed() {
    std::vector<Clip> clips;
    for (int i = 0; i < ThumbnailCache::kCapacity + 1; ++i) {
        clips.push_back(saveImage(pngOf(8 + i, 8)));
    }
    const auto first = m_cache->get(clips[0]);
    waitFinished(first);
    // Using the first again keeps it; the second becomes the least recently used.
    for (int i = 1; i < ThumbnailCache::kCapacity; ++i) {
        waitFinished(m_cache->get(clips[i]));
    }
    QCOMPARE(m_cache->size(), ThumbnailCache::kCapacity);
    QCOMPARE(m_cache->get(clips[0]).get(), first.get());
    waitFinished(m_cache->get(clips[ThumbnailCache::kCapacity]));
    QCOMPARE(m_cache->size(), ThumbnailCache::kCapacity);
    QVERIFY(m_cache->contains(ThumbnailCache::keyOf(clips[0])));
    QVERIFY(!m_cache->contains(ThumbnailCache::keyOf(clips[1])));

    // 48 more: now the first one is gone too, and asking again makes it anew.
    for (int i = 1; i <= ThumbnailCache::kCapacity; ++i) {
        waitFinished(m_cache->get(clips[i]));
    }
    QVERIFY(!m_cache->contains(ThumbnailCache::keyOf(clips[0])));
    QSignalSpy made(m_cache.get(), &ThumbnailCache::made);
    const auto again = m_cache->get(clips[0]);
    QVERIFY(again.get() != first.get());
    waitFinished(again);
    QCOMPARE(made.size(), 1);
    QVERIFY(again->bytes().has_value());
}

void TestThumbnailCache::skipsWorkThatDroppedOut() {
    std::vector<Clip> clips;
    for (int i = 0; i < ThumbnailCache::kCapacity + 10; ++i) {
        clips.push_back(saveImage(pngOf(16 + i, 16)));
    }
    QSignalSpy made(m_cache.get(), &ThumbnailCache::made);
    std::vector<std::shared_ptr<PendingThumbnail>> pending;
    for (const Clip& clip : clips) {
        pending.push_back(m_cache->get(clip)); // all asked at once, as while scrolling fast
    }
    for (const auto& result : pending) {
        waitFinished(result);
    }
    // The first ten dropped out of the cache before their image was made: the first while its
    // bytes were loading, the others before their turn.
    for (int i = 0; i < 10; ++i) {
        QVERIFY2(!pending[i]->bytes().has_value() && !pending[i]->failed(),
                 qPrintable(QString::number(i)));
    }
    for (std::size_t i = 10; i < pending.size(); ++i) {
        QVERIFY(pending[i]->bytes().has_value());
    }
    QCOMPARE(made.size(), ThumbnailCache::kCapacity);
}

void TestThumbnailCache::clipDeletedBeforeItsTurnGivesNothing() {
    const Clip busy = saveImage(pngOf(1600, 1200));
    const Clip doomed = saveImage(pngOf(32, 32));
    const auto first = m_cache->get(busy);
    const auto second = m_cache->get(doomed); // waits for the first
    lumo::waitFor(m_store->modify(doomed.id, true, std::nullopt));
    waitFinished(second);
    QVERIFY(first->isFinished());
    QVERIFY(first->bytes().has_value());
    QVERIFY(!second->failed());
    QVERIFY(!second->bytes().has_value());
}

void TestThumbnailCache::corruptImageFails() {
    const Clip clip = saveImage("\x89PNG\r\n\x1a\n but nothing else");
    const auto pending = m_cache->get(clip);
    waitFinished(pending);
    QVERIFY(pending->failed());
    QVERIFY(!pending->bytes().has_value());
}

void TestThumbnailCache::previewText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("preview");
    const QString exact(1600, u'字');
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("1600 unchanged") << exact << exact;
    QTest::newRow("1601 cut") << exact + u"x"_s << exact + u"…"_s;
    QTest::newRow("long") << QString(5000, u'a') << QString(1600, u'a') + u"…"_s;
}

void TestThumbnailCache::previewText() {
    QFETCH(QString, text);
    QFETCH(QString, preview);
    QCOMPARE(lumo::previewText(text), preview);
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "test_thumbnail_cache.moc"
