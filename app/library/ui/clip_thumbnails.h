#pragma once

#include "app/store/clip.h"

#include <QImage>
#include <QObject>

namespace lumo {

// Where the painted cards get the pictures of image clips from. Asking never blocks: it answers
// with what there is now and signals when a picture has arrived.
class ClipThumbnails : public QObject {
    Q_OBJECT
public:
    enum class State { Pending, Broken, Ready };
    struct Picture {
        State state = State::Pending;
        // Ready: the thumbnail. Pending: the previous picture of a re-captured image, or none.
        QImage image;
    };

    using QObject::QObject;
    ~ClipThumbnails() override = default;

    virtual Picture picture(const Clip& clip) = 0;
    // Drops every picture (the page calls it when it is disposed).
    virtual void clear() = 0;

Q_SIGNALS:
    void pictureChanged();
};

} // namespace lumo
