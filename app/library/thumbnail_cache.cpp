#include "app/library/thumbnail_cache.h"

#include "app/store/clip.h"
#include "app/store/clip_store.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace lumo {

namespace {

struct Made {
    QByteArray png;
    QImage frame;
    QString error;
};

// Decodes the first frame directly at the target size and encodes it as PNG. The reader and
// the buffers are released on every path by their destructors.
Made makeThumbnail(const QByteArray& bytes, QSize paintArea, qreal dpr) {
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return {{}, {}, u"unreadable image header: %1"_s.arg(reader.errorString())};
    }
    reader.setScaledSize(ThumbnailCache::targetSize(size));
    const QImage frame = reader.read();
    if (frame.isNull()) {
        return {{}, {}, u"image cannot be decoded: %1"_s.arg(reader.errorString())};
    }
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    if (!writer.write(frame)) {
        return {{}, {}, u"thumbnail cannot be encoded: %1"_s.arg(writer.errorString())};
    }
    return {png, ThumbnailCache::paintFrame(frame, paintArea, dpr), {}};
}

} // namespace

PendingThumbnail::PendingThumbnail(QString key)
    : m_key(std::move(key)) {}

void PendingThumbnail::finish(std::optional<QByteArray> bytes, QImage image) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_bytes = std::move(bytes);
    if (m_bytes) {
        m_image = std::move(image);
    }
    Q_EMIT finished();
}

void PendingThumbnail::fail(QString error) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_error = error.isEmpty() ? u"thumbnail failed"_s : std::move(error);
    Q_EMIT finished();
}

ThumbnailCache::ThumbnailCache(ClipStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store) {
    m_decoders.setMaxThreadCount(1);
    // Waits for the next picture without a time-out, so a resting program does not wake to end it.
    m_decoders.setExpiryTimeout(-1);
}

ThumbnailCache::~ThumbnailCache() = default;

QString ThumbnailCache::keyOf(const Clip& clip) {
    return clip.id + u':' + QString::number(clip.updatedAt);
}

QSize ThumbnailCache::targetSize(QSize imageSize) {
    const double w = imageSize.width();
    const double h = imageSize.height();
    const double scale = std::min({kMaxWidth / w, kMaxHeight / h, 1.0});
    return {std::max(static_cast<int>(std::lround(w * scale)), 1),
            std::max(static_cast<int>(std::lround(h * scale)), 1)};
}

QImage ThumbnailCache::paintFrame(const QImage& thumbnail, QSize area, qreal dpr) {
    // Painting draws this format without converting it first.
    QImage frame = thumbnail.convertToFormat(
        thumbnail.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (area.isEmpty() || frame.isNull() || dpr <= 0) {
        return frame;
    }
    const double w = frame.width();
    const double h = frame.height();
    // The logical size the thumbnail is shown at, and the device pixels that takes.
    const double shown = std::min({area.width() / w, area.height() / h, 1.0});
    const double device = std::min(shown * dpr, 1.0);
    if (device < 1.0) {
        const QSize size(std::max(static_cast<int>(std::lround(w * device)), 1),
                         std::max(static_cast<int>(std::lround(h * device)), 1));
        frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        frame.setDevicePixelRatio(dpr);
    } else {
        // All of the thumbnail's pixels are shown; it paints at the fitted size.
        frame.setDevicePixelRatio(1.0 / shown);
    }
    return frame;
}

std::shared_ptr<PendingThumbnail> ThumbnailCache::get(const Clip& clip) {
    const QString key = keyOf(clip);
    if (auto found = m_index.constFind(key); found != m_index.cend()) {
        m_entries.splice(m_entries.end(), m_entries, found.value());
        return m_entries.back();
    }
    auto entry = std::make_shared<PendingThumbnail>(key);
    m_entries.push_back(entry);
    m_index.insert(key, std::prev(m_entries.end()));
    while (m_entries.size() > static_cast<std::size_t>(kCapacity)) {
        m_index.remove(m_entries.front()->key());
        m_entries.pop_front();
    }
    make(entry);
    return entry;
}

std::shared_ptr<PendingThumbnail> ThumbnailCache::peek(const QString& key) const {
    const auto found = m_index.constFind(key);
    return found != m_index.cend() ? *found.value() : nullptr;
}

void ThumbnailCache::clear() {
    m_index.clear();
    m_entries.clear();
}

bool ThumbnailCache::holds(const Entry& entry) const {
    const auto found = m_index.constFind(entry->key());
    return found != m_index.cend() && *found.value() == entry;
}

Task<> ThumbnailCache::make(Entry entry) {
    QPointer<ThumbnailCache> self(this);
    const std::shared_ptr<AsyncMutex> lock = m_lock;
    const QString id = entry->key().section(u':', 0, 0);
    auto locking = lock->lock();
    auto guard = co_await locking;
    if (!self || !holds(entry)) {
        entry->finish(std::nullopt);
        co_return;
    }
    try {
        auto loading = m_store.imageBytes(id);
        const std::optional<QByteArray> bytes = co_await loading;
        if (!self || !holds(entry)) {
            entry->finish(std::nullopt);
            co_return;
        }
        if (!bytes) {
            entry->finish(std::nullopt);
        } else {
            // qGuiApp casts without a check: under a plain QCoreApplication it is no pointer.
            const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
            const qreal dpr = gui != nullptr ? gui->devicePixelRatio() : 1.0;
            auto making = QtConcurrent::run(&m_decoders, &makeThumbnail, *bytes, m_paintArea, dpr);
            Made result = co_await making;
            if (!result.error.isEmpty()) {
                entry->fail(result.error);
            } else {
                if (self) {
                    Q_EMIT made(entry->key());
                }
                entry->finish(std::move(result.png), std::move(result.frame));
            }
        }
    } catch (const std::exception& e) {
        entry->fail(QString::fromUtf8(e.what()));
    }
    if (self && holds(entry)) {
        Q_EMIT settled(entry->key());
    }
}

} // namespace lumo
