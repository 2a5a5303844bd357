#pragma once
// The request of a pin window: "image.png" and "request.json" in a new "lumoc-pin-" directory of
// the system's temporary directory, written by the main process and consumed by the child.

#include <QByteArray>
#include <QPointF>
#include <QSize>
#include <QString>

namespace lumo {

struct PinRequest {
    QString image; // full path of "image.png"
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct PinLimits {
    static constexpr int kMinWidth = 180;
    static constexpr int kMinHeight = 140;
    static constexpr int kInitialMaxWidth = 900;
    static constexpr int kInitialMaxHeight = 700;
    static constexpr int kMaxWidth = 1600;
    static constexpr int kMaxHeight = 1200;
};

// The initial window size for an image of the given pixel size (width and height independently).
QSize pinInitialSize(QSize pixels);
// A size the resize handle may reach.
QSize pinResizeLimit(QSize size);

// Writes the image bytes unchanged and the request; returns the path of "request.json". The
// directory is readable by the user only. Throws FileSystemError; the directory is kept then.
QString writePinRequest(const QByteArray& imageBytes, QPointF position, QSize size);

struct LoadedPin {
    PinRequest request; // width and height already limited to the initial range
    QByteArray image;
};

// Reads and deletes the request file, then reads and deletes the image it names, then removes
// the emptied directory. Only a request of Lumo's own making is read: "request.json" and
// "image.png", regular files of bounded size (the image at most a clip's size), directly in a
// "lumoc-pin-" directory of the system's temporary directory; the image must be the one beside
// the request. Anything else is refused unopened and left in place: a request never makes the
// child read, wait on or delete any other file. Throws FileSystemError or FormatError.
LoadedPin readPinRequest(const QString& requestPath);

// The request's JSON text, members in order. Exposed for the reader's fuzz target.
QByteArray pinRequestJson(const PinRequest& request);
// Parses and checks the request's JSON text; FormatError when it is not a valid request.
PinRequest parsePinRequest(const QByteArray& json);

} // namespace lumo
