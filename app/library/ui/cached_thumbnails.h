#pragma once

#include "app/library/ui/clip_thumbnails.h"

#include <QHash>
#include <QString>

namespace lumo {

class ThumbnailCache;

// Card pictures straight from a ThumbnailCache, which alone holds them: every paint asks the
// cache, so a picture the cache dropped, or whose work it skipped, is made anew when its card
// is shown again. A re-captured image keeps showing its previous picture while the cache still
// holds it and the new one is being made.
class CachedThumbnails : public ClipThumbnails {
    Q_OBJECT
public:
    explicit CachedThumbnails(ThumbnailCache& cache, QObject* parent = nullptr);

    Picture picture(const Clip& clip) override;
    void clear() override;

private:
    ThumbnailCache& m_cache;
    QHash<QString, QString> m_shownKeys; // clip id → key of the last picture shown
};

} // namespace lumo
