#include "app/translation/translation_request.h"

#include "app/core/atomic_file.h"
#include "app/core/child_request.h"
#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/store/clip_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kRequestName = u"request.json"_s;
const QString kDirectoryPrefix = u"lumo-translation-"_s;
const QString kInvalidRequest = u"翻译请求无效"_s;
const QString kUnreadable = u"无法读取翻译请求"_s;
const QString kWriteFailed = u"无法写入翻译请求"_s;
const QString kStartFailed = u"无法启动翻译窗口"_s;
const QString kNotARequest = u"这不是 Lumo 的翻译请求，已拒绝读取"_s;
const QString kNotADatabase = u"翻译请求中的数据库不可用"_s;

// A request is a few hundred bytes, and the text of a screenshot at most a clip's size.
const ChildRequestFile kRequestFile{kDirectoryPrefix, kRequestName, 2 * kMaxClipBytes + 4096};

QString requiredString(const Json& object, const char* key) {
    const auto value = jsonString(object, key);
    if (!value || value->isEmpty()) {
        throw FormatError(kInvalidRequest);
    }
    return *value;
}

void removeRequest(const QString& path) {
    QFile::remove(path);
    const QFileInfo info(path);
    // Only an emptied request directory goes; rmdir leaves anything else alone.
    if (info.absoluteDir().dirName().startsWith(kDirectoryPrefix)) {
        QDir().rmdir(info.absolutePath());
    }
}

} // namespace

QByteArray translationRequestJson(const TranslationRequest& request) {
    Json object = Json::object();
    object["database"] = toStd(request.database);
    object["id"] = toStd(request.id);
    object["source"] = toStd(request.source);
    object["text"] = request.text ? Json(toStd(*request.text)) : Json(nullptr);
    return dumpJson(object);
}

TranslationRequest parseTranslationRequest(const QByteArray& json) {
    const auto value = tryParseJson(json);
    if (!value || !value->is_object()) {
        throw FormatError(kInvalidRequest);
    }
    TranslationRequest request;
    request.database = requiredString(*value, "database");
    request.id = requiredString(*value, "id");
    request.source = requiredString(*value, "source");
    const auto text = value->find("text");
    if (text != value->end() && !text->is_null()) {
        if (!text->is_string()) {
            throw FormatError(kInvalidRequest);
        }
        request.text = jsonString(*value, "text");
        if (!request.text) {
            throw FormatError(kInvalidRequest);
        }
    }
    return request;
}

QString writeTranslationRequest(const TranslationRequest& request) {
    QTemporaryDir directory(QDir::tempPath() + u"/"_s + kDirectoryPrefix + u"XXXXXX"_s);
    if (!directory.isValid()) {
        throw FileSystemError(kWriteFailed, QDir::tempPath());
    }
    const QString path = directory.filePath(kRequestName);
    writePrivateFile(path, translationRequestJson(request), kWriteFailed);
    // Written whole: from here on the child owns the directory.
    directory.setAutoRemove(false);
    return path;
}

TranslationRequest readTranslationRequest(const QString& path) {
    // Anything but a request of our own making is left alone, unopened.
    const QByteArray bytes = readChildRequestFile(path, kRequestFile, kNotARequest, kUnreadable);
    removeRequest(path);
    return parseTranslationRequest(bytes);
}

void checkTranslationDatabase(const QString& path) {
    if (!QFileInfo::exists(path)) {
        throw FormatError(u"翻译内容已过期或被删除"_s);
    }
    checkChildDatabase(path, kNotADatabase);
}

void openTranslationForContent(const QString& id, const QString& source, const ClipStore& store,
                               std::optional<QString> recognizedText, const QString& executable) {
    const QString path =
        writeTranslationRequest({store.path(), id, source, std::move(recognizedText)});
    const QString program =
        executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
    if (!QProcess::startDetached(program, {u"--translation-window"_s, path})) {
        removeRequest(path);
        throw StateError(kStartFailed);
    }
}

} // namespace lumo
