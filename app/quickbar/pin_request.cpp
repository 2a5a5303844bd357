#include "app/quickbar/pin_request.h"

#include "app/core/atomic_file.h"
#include "app/core/child_request.h"
#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/store/clip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kImageName = u"image.png"_s;
const QString kRequestName = u"request.json"_s;
const QString kInvalidRequest = u"钉住请求无效"_s;
const QString kUnreadable = u"无法读取钉住请求"_s;
const QString kWriteFailed = u"无法写入钉住请求"_s;
const QString kDirectoryPrefix = u"lumoc-pin-"_s;
const QString kNotARequest = u"这不是 Lumo 的钉住请求，已拒绝读取"_s;
const QString kNotAnImage = u"钉住的图片不是 Lumo 写下的图片文件，已拒绝读取"_s;

// The request holds a path and four numbers; the image is a stored clip's bytes.
const ChildRequestFile kRequestFile{kDirectoryPrefix, kRequestName, 64 * 1024};
const ChildRequestFile kImageFile{kDirectoryPrefix, kImageName, kMaxClipBytes};

double number(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        throw FormatError(kInvalidRequest);
    }
    const double value = it->get<double>();
    if (!std::isfinite(value)) {
        throw FormatError(kInvalidRequest);
    }
    return value;
}

} // namespace

QSize pinInitialSize(QSize pixels) {
    return {std::clamp(pixels.width(), PinLimits::kMinWidth, PinLimits::kInitialMaxWidth),
            std::clamp(pixels.height(), PinLimits::kMinHeight, PinLimits::kInitialMaxHeight)};
}

QSize pinResizeLimit(QSize size) {
    return {std::clamp(size.width(), PinLimits::kMinWidth, PinLimits::kMaxWidth),
            std::clamp(size.height(), PinLimits::kMinHeight, PinLimits::kMaxHeight)};
}

QByteArray pinRequestJson(const PinRequest& request) {
    Json object = Json::object();
    object["image"] = toStd(request.image);
    object["x"] = request.x;
    object["y"] = request.y;
    object["width"] = request.width;
    object["height"] = request.height;
    return dumpJson(object);
}

PinRequest parsePinRequest(const QByteArray& json) {
    const auto value = tryParseJson(json);
    if (!value || !value->is_object()) {
        throw FormatError(kInvalidRequest);
    }
    const auto image = jsonString(*value, "image");
    if (!image || image->isEmpty()) {
        throw FormatError(kInvalidRequest);
    }
    PinRequest request;
    request.image = *image;
    request.x = number(*value, "x");
    request.y = number(*value, "y");
    // Clamped in floating point first: a huge number must not overflow an int.
    request.width = std::clamp(number(*value, "width"), double(PinLimits::kMinWidth),
                               double(PinLimits::kInitialMaxWidth));
    request.height = std::clamp(number(*value, "height"), double(PinLimits::kMinHeight),
                                double(PinLimits::kInitialMaxHeight));
    return request;
}

QString writePinRequest(const QByteArray& imageBytes, QPointF position, QSize size) {
    QTemporaryDir directory(QDir::tempPath() + u"/"_s + kDirectoryPrefix + u"XXXXXX"_s);
    if (!directory.isValid()) {
        throw FileSystemError(kWriteFailed, QDir::tempPath());
    }
    directory.setAutoRemove(false);
    const QString imagePath = directory.filePath(kImageName);
    const QString requestPath = directory.filePath(kRequestName);
    writePrivateFile(imagePath, imageBytes, kWriteFailed);
    PinRequest request{imagePath, position.x(), position.y(), double(size.width()),
                       double(size.height())};
    writePrivateFile(requestPath, pinRequestJson(request), kWriteFailed);
    return requestPath;
}

LoadedPin readPinRequest(const QString& requestPath) {
    // Anything but a request of our own making is left alone, unopened; so is its image until
    // both have passed.
    const QFileInfo requestInfo(requestPath);
    const QString expectedImage = requestInfo.absoluteDir().filePath(kImageName);
    const QByteArray json =
        readChildRequestFile(requestPath, kRequestFile, kNotARequest, kUnreadable);
    LoadedPin pin;
    pin.request = parsePinRequest(json);
    if (QFileInfo(pin.request.image).absoluteFilePath() !=
        QFileInfo(expectedImage).absoluteFilePath()) {
        throw FormatError(kInvalidRequest);
    }
    checkChildRequestFile(expectedImage, kImageFile, kNotAnImage);
    QFile::remove(requestPath);
    pin.image = readChildRequestFile(expectedImage, kImageFile, kNotAnImage, kUnreadable);
    QFile::remove(expectedImage);
    // Only an emptied "lumoc-pin-" directory goes; rmdir leaves anything else alone.
    QDir().rmdir(requestInfo.absolutePath());
    return pin;
}

} // namespace lumo
