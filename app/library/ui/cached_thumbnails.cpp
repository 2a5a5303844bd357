#include "app/library/ui/cached_thumbnails.h"

#include "app/library/thumbnail_cache.h"

#include <QPointer>

namespace lumo {

CachedThumbnails::CachedThumbnails(ThumbnailCache& cache, QObject* parent)
    : ClipThumbnails(parent)
    , m_cache(cache) {}

ClipThumbnails::Picture CachedThumbnails::picture(const Clip& clip) {
    const QString key = ThumbnailCache::keyOf(clip);
    auto found = m_index.find(clip.id);
    if (found != m_index.end()) {
        auto it = found.value();
        m_held.splice(m_held.end(), m_held, it);
        if (it->key == key) {
            return it->shown;
        }
        // Same card, new capture: ask again, keep showing the old picture meanwhile.
        it->key = key;
    } else {
        m_held.push_back(Held{clip.id, key, nullptr, Picture{}});
        m_index.insert(clip.id, std::prev(m_held.end()));
        while (m_held.size() > kDecodedCapacity) {
            m_index.remove(m_held.front().id);
            m_held.pop_front();
        }
    }
    Held& held = *m_index.value(clip.id);
    held.pending = m_cache.get(clip);
    if (held.pending->isFinished()) {
        finished(clip.id, key);
    } else {
        connect(held.pending.get(), &PendingThumbnail::finished, this,
                [this, id = clip.id, key] { finished(id, key); });
    }
    return held.shown;
}

void CachedThumbnails::finished(const QString& id, const QString& key) {
    auto found = m_index.find(id);
    if (found == m_index.end() || found.value()->key != key || !found.value()->pending) {
        return;
    }
    Held& held = *found.value();
    const auto& bytes = held.pending->bytes();
    Picture picture;
    picture.state = State::Broken;
    if (!held.pending->failed() && bytes) {
        QImage image;
        if (image.loadFromData(*bytes, "PNG")) {
            picture.state = State::Ready;
            picture.image = image;
        }
    }
    held.shown = picture;
    held.pending.reset();
    Q_EMIT pictureChanged();
}

void CachedThumbnails::clear() {
    m_held.clear();
    m_index.clear();
    m_cache.clear();
}

} // namespace lumo
