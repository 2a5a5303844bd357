#pragma once

#include "app/library/ui/clip_thumbnails.h"

#include <QHash>
#include <QString>

#include <list>
#include <memory>

namespace lumo {

class PendingThumbnail;
class ThumbnailCache;

// Card pictures from the page's ThumbnailCache. A card asks once per clip and updatedAt; a
// re-captured image keeps its previous picture until the new one is ready. Decoded pictures are
// kept for the most recently painted cards only.
class CachedThumbnails : public ClipThumbnails {
    Q_OBJECT
public:
    static constexpr int kDecodedCapacity = 64;

    explicit CachedThumbnails(ThumbnailCache& cache, QObject* parent = nullptr);

    Picture picture(const Clip& clip) override;
    void clear() override;

private:
    struct Held {
        QString id;
        QString key;
        std::shared_ptr<PendingThumbnail> pending;
        Picture shown;
    };
    void finished(const QString& id, const QString& key);

    ThumbnailCache& m_cache;
    std::list<Held> m_held; // least recently painted first
    QHash<QString, std::list<Held>::iterator> m_index;
};

} // namespace lumo
