#include "app/quickbar/pin_request.h"

#include "app/core/errors.h"
#include "app/core/json.h"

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

void writePrivateFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        throw FileSystemError(kWriteFailed, path);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemError(kWriteFailed, path);
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemError(kUnreadable, path);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemError(kUnreadable, path);
    }
    return bytes;
}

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
    QTemporaryDir directory(QDir::tempPath() + u"/lumoc-pin-XXXXXX"_s);
    if (!directory.isValid()) {
        throw FileSystemError(kWriteFailed, QDir::tempPath());
    }
    directory.setAutoRemove(false);
    const QString imagePath = directory.filePath(kImageName);
    const QString requestPath = directory.filePath(kRequestName);
    writePrivateFile(imagePath, imageBytes);
    PinRequest request{imagePath, position.x(), position.y(), double(size.width()),
                       double(size.height())};
    writePrivateFile(requestPath, pinRequestJson(request));
    return requestPath;
}

LoadedPin readPinRequest(const QString& requestPath) {
    const QByteArray json = readFile(requestPath);
    LoadedPin pin;
    pin.request = parsePinRequest(json);
    QFile::remove(requestPath);

    const QFileInfo requestInfo(requestPath);
    const QString expectedImage = requestInfo.absoluteDir().filePath(kImageName);
    if (QFileInfo(pin.request.image).absoluteFilePath() !=
        QFileInfo(expectedImage).absoluteFilePath()) {
        throw FormatError(kInvalidRequest);
    }
    pin.image = readFile(expectedImage);
    QFile::remove(expectedImage);
    // Only an emptied "lumoc-pin-" directory goes; rmdir leaves anything else alone.
    if (requestInfo.absoluteDir().dirName().startsWith(u"lumoc-pin-"_s)) {
        QDir().rmdir(requestInfo.absolutePath());
    }
    return pin;
}

} // namespace lumo
