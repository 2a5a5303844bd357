#include "app/quickbar/ui/quick_bar_image_cache.h"

#include "app/store/clip_store.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace lumo {
namespace {

// Decodes the first frame directly at its preview size.
QImage decodePreview(const QByteArray& bytes) {
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        reader.setScaledSize(QuickBarImageCache::targetSize(size));
    }
    return reader.read();
}

} // namespace

QuickBarImageCache::QuickBarImageCache(ClipStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store) {}

QSize QuickBarImageCache::targetSize(QSize imageSize) {
    const double w = imageSize.width();
    const double h = imageSize.height();
    const double scale = std::min({kMaxWidth / w, kMaxHeight / h, 1.0});
    return {std::max(int(std::lround(w * scale)), 1), std::max(int(std::lround(h * scale)), 1)};
}

QPixmap QuickBarImageCache::pixmap(const QString& clipId) {
    if (const auto it = m_pixmaps.find(clipId); it != m_pixmaps.end()) {
        m_order.splice(m_order.end(), m_order, it->position);
        return it->pixmap;
    }
    if (!m_loading.contains(clipId) && !m_failed.contains(clipId)) {
        m_loading.insert(clipId);
        startDetached(load(clipId), {}, "loading a quick-bar preview");
    }
    return {};
}

void QuickBarImageCache::clear() {
    m_pixmaps.clear();
    m_order.clear();
    m_loading.clear();
    m_failed.clear();
    m_generation++;
}

void QuickBarImageCache::insert(const QString& clipId, QPixmap pixmap) {
    m_order.push_back(clipId);
    m_pixmaps.insert(clipId, Entry{std::move(pixmap), std::prev(m_order.end())});
    while (m_order.size() > std::size_t(kCapacity)) {
        m_pixmaps.remove(m_order.front());
        m_order.pop_front();
    }
}

Task<> QuickBarImageCache::load(QString clipId) {
    QPointer<QuickBarImageCache> self(this);
    const int generation = m_generation;
    QImage image;
    std::exception_ptr failure;
    try {
        auto reading = m_store.imageBytes(clipId);
        const auto bytes = co_await reading;
        if (self && bytes) {
            auto decoding = QtConcurrent::run(&decodePreview, *bytes);
            image = co_await decoding;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation) {
        co_return;
    }
    m_loading.remove(clipId);
    if (image.isNull()) {
        m_failed.insert(clipId);
    } else {
        insert(clipId, QPixmap::fromImage(image));
        Q_EMIT arrived();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace lumo
