#include "app/settings/backup_file.h"

#include "app/core/file_probe.h"

#include "app/core/atomic_file.h"
#include "app/core/errors.h"
#include "app/store/backup_reader.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

using namespace Qt::StringLiterals;

namespace lumo::backup_file {

QString proposedName(const QDateTime& localTime) {
    QString stamp = localTime.toString(Qt::ISODateWithMs);
    const qsizetype dot = stamp.indexOf(u'.');
    if (dot >= 0) {
        stamp.truncate(dot);
    }
    stamp.replace(u':', u'-');
    return u"Lumo-"_s + stamp + u".json"_s;
}

QByteArray read(const QString& path, qint64 reportedSize) {
    // Looked at before it is opened: opening a FIFO would wait for a writer for ever, and a device
    // is no backup.
    const FileProbe probe = probeFile(path);
    if (probe.kind == FileProbe::Kind::Directory || probe.kind == FileProbe::Kind::Other) {
        throw FileSystemError(u"所选的备份不是普通文件，Lumo 不会读取它"_s, path);
    }
    const FormatError tooLarge(u"备份文件超过 256 MB"_s);
    if (reportedSize > backup::kMaxFileBytes || QFileInfo(path).size() > backup::kMaxFileBytes) {
        throw tooLarge;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemError(u"无法打开备份文件"_s, path);
    }
    // Measured again on the opened file: it may have been replaced since.
    if (file.size() > backup::kMaxFileBytes) {
        throw tooLarge;
    }
    QByteArray bytes = file.read(backup::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemError(u"无法读取备份文件"_s, path);
    }
    if (bytes.size() > backup::kMaxFileBytes) {
        throw tooLarge; // a file that grew while it was read
    }
    return bytes;
}

void write(const QString& path, const QByteArray& bytes) {
    writeFileAtomically(path, bytes);
}

namespace {

// Runs work on the pool and hands its exception back as it was thrown.
template <typename T, typename F> Task<T> onPool(F work) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto future = QtConcurrent::run([work = std::move(work)]() {
        Outcome outcome;
        try {
            outcome.value = work();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    co_return std::move(*outcome.value);
}

} // namespace

Task<QByteArray> readInBackground(QString path, qint64 reportedSize) {
    auto reading = onPool<QByteArray>([path, reportedSize] { return read(path, reportedSize); });
    co_return co_await reading;
}

Task<> writeInBackground(QString path, QByteArray bytes) {
    auto writing = onPool<bool>([path, bytes] {
        write(path, bytes);
        return true;
    });
    co_await writing;
}

} // namespace lumo::backup_file
