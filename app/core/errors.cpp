#include "app/core/errors.h"

using namespace Qt::StringLiterals;

namespace lumo {

FileSystemError::FileSystemError(QString message, QString path)
    : Error(std::move(message))
    , m_path(std::move(path)) {}

QString describeError(const std::exception& error) {
    if (const auto* fs = dynamic_cast<const FileSystemError*>(&error)) {
        return fs->message() + u"\n路径："_s + fs->path();
    }
    if (const auto* e = dynamic_cast<const Error*>(&error)) {
        return e->message();
    }
    return QString::fromUtf8(error.what());
}

} // namespace lumo
