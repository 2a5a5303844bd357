#pragma once

#include "app/core/async.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <list>
#include <memory>
#include <optional>

namespace lumo {

class ClipStore;
struct Clip;

// The result of one thumbnail request: pending until the cache made it, then PNG bytes and the
// picture they encode, nothing (the clip is gone or was evicted before its turn), or an error.
class PendingThumbnail : public QObject {
    Q_OBJECT
public:
    explicit PendingThumbnail(QString key);

    const QString& key() const { return m_key; }
    bool isFinished() const { return m_finished; }
    // Finished with an error (the image could not be decoded or encoded).
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // The thumbnail's PNG bytes; nothing while pending, on failure and for a gone clip.
    const std::optional<QByteArray>& bytes() const { return m_bytes; }
    // The decoded thumbnail, ready to paint at the cache's paint area (see
    // ThumbnailCache::setPaintArea); null unless there are bytes.
    const QImage& image() const { return m_image; }

    void finish(std::optional<QByteArray> bytes, QImage image = {});
    void fail(QString error);

Q_SIGNALS:
    // Emitted once, when the result is known.
    void finished();

private:
    QString m_key;
    bool m_finished = false;
    std::optional<QByteArray> m_bytes;
    QImage m_image;
    QString m_error;
};

// Thumbnails of image clips, made on demand from the stored bytes and kept for the 48 most
// recently asked-for clips. One thumbnail is made at a time, under the cache's own lock; the
// image is decoded directly at its target size on a pool thread. A request that drops out of
// the cache before its turn is skipped.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 48;
    static constexpr int kMaxWidth = 512;
    static constexpr int kMaxHeight = 384;

    explicit ThumbnailCache(ClipStore& store, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // Returns at once. The same clip (id and updatedAt) gives the same pending result while it
    // stays in the cache.
    std::shared_ptr<PendingThumbnail> get(const Clip& clip);
    // The entry for key if the cache holds it, without making it more recent or asking for it.
    std::shared_ptr<PendingThumbnail> peek(const QString& key) const;
    // Drops every entry; work that has not started yet is skipped.
    void clear();
    // The largest area (logical pixels) the pictures are painted in. The frame kept beside the
    // PNG bytes is scaled down to what that area shows at the application's device pixel
    // ratio, so the held pictures cost what the screen shows rather than the thumbnail's full
    // 512 × 384. Empty (the default): frames keep the thumbnail's size. Applies to thumbnails
    // made from now on.
    void setPaintArea(QSize area) { m_paintArea = area; }
    // The frame painted for a thumbnail of the given size in area at the device pixel ratio
    // dpr: never larger than the thumbnail, with a device pixel ratio that makes it paint at
    // the size the thumbnail would be shown (fitted into area, never enlarged).
    static QImage paintFrame(const QImage& thumbnail, QSize area, qreal dpr);
    int size() const { return static_cast<int>(m_entries.size()); }
    bool contains(const QString& key) const { return m_index.contains(key); }

    // Thumbnail size for an image of the given size: fits 512 × 384, keeps the aspect ratio,
    // never enlarges, at least 1 × 1.
    static QSize targetSize(QSize imageSize);
    static QString keyOf(const Clip& clip);

Q_SIGNALS:
    // A thumbnail was decoded and encoded (for diagnostics and tests).
    void made(const QString& key);
    // An entry the cache still holds has its result (a thumbnail, nothing or a failure). Work
    // that was skipped because its entry had gone is not reported.
    void settled(const QString& key);

private:
    using Entry = std::shared_ptr<PendingThumbnail>;
    Task<> make(Entry entry);
    bool holds(const Entry& entry) const;

    ClipStore& m_store;
    // Shared with running work, so a request finishing after the cache was destroyed can still
    // release the lock and let the queued ones end.
    std::shared_ptr<AsyncMutex> m_lock = std::make_shared<AsyncMutex>();
    // One decoding thread at the ordinary priority: an idle-class thread all but stops while
    // other programs keep every core busy, and a fling showed no gain from a lowered one.
    QThreadPool m_decoders;
    QSize m_paintArea;
    std::list<Entry> m_entries; // least recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace lumo
