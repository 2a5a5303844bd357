#pragma once

#include "app/library/ui/clip_thumbnails.h"
#include "app/store/clip.h"

#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace lumo {

class PendingThumbnail;
class ThumbnailCache;

// The image area of a history card: the clip's thumbnail from the cache, a grey image icon
// while it is being made, a broken-image icon when it cannot be made or shown. A new clip keeps
// the previous picture on screen until its own thumbnail is ready.
class ClipPreviewImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Pending, Picture, Broken };

    explicit ClipPreviewImage(QWidget* parent = nullptr);
    ~ClipPreviewImage() override;

    // Shows this clip's thumbnail. Asks the cache when the widget is shown, and again only when
    // the clip or its updatedAt changed.
    void setClip(const Clip& clip, ThumbnailCache* cache);

    State state() const { return m_state; }
    // The picture on screen (the previous one while a new thumbnail is pending).
    const QPixmap& picture() const { return m_picture; }

    QSize sizeHint() const override;

    // The image area as every preview paints it (this widget, the history cards, the quick
    // bar): the picture fitted and centred in area, never enlarged beyond its own size; without
    // one, the grey image icon while pending and the broken-image icon otherwise.
    static void paintPicture(QPainter& painter, const QRectF& area,
                             const ClipThumbnails::Picture& picture);

Q_SIGNALS:
    void stateChanged(lumo::ClipPreviewImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void request();
    void takeResult();
    void setState(State state);

    Clip m_clip;
    QPointer<ThumbnailCache> m_cache;
    std::shared_ptr<PendingThumbnail> m_pending;
    QMetaObject::Connection m_pendingConnection;
    bool m_requested = false;
    QPixmap m_picture;
    State m_state = State::Empty;
};

} // namespace lumo
