#include "app/library/ui/cached_thumbnails.h"

#include "app/library/thumbnail_cache.h"

namespace lumo {
namespace {

// Ids remembered for keeping a previous picture; beyond this the memory starts over.
constexpr qsizetype kShownKeysLimit = 1024;

} // namespace

CachedThumbnails::CachedThumbnails(ThumbnailCache& cache, QObject* parent)
    : ClipThumbnails(parent)
    , m_cache(cache) {
    connect(&m_cache, &ThumbnailCache::settled, this, &ClipThumbnails::pictureChanged);
}

ClipThumbnails::Picture CachedThumbnails::picture(const Clip& clip) {
    const std::shared_ptr<PendingThumbnail> pending = m_cache.get(clip);
    if (!pending->isFinished()) {
        Picture picture{State::Pending, {}};
        const QString shown = m_shownKeys.value(clip.id);
        if (!shown.isEmpty() && shown != pending->key()) {
            if (const auto previous = m_cache.peek(shown); previous && previous->isFinished()) {
                picture.image = previous->image();
            }
        }
        return picture;
    }
    if (pending->failed() || pending->image().isNull()) {
        return {State::Broken, {}};
    }
    if (m_shownKeys.size() >= kShownKeysLimit && !m_shownKeys.contains(clip.id)) {
        m_shownKeys.clear();
    }
    m_shownKeys.insert(clip.id, pending->key());
    return {State::Ready, pending->image()};
}

void CachedThumbnails::clear() {
    m_shownKeys.clear();
    m_cache.clear();
}

} // namespace lumo
